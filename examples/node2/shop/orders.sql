CREATE TABLE `orders` (
  `id` int NOT NULL,
  `customer_id` int NOT NULL,
  `placed` date NOT NULL,
  `status` varchar(10) NOT NULL,
  `total` decimal(10,2) NOT NULL,
  `note` varchar(60) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `by_customer` (`customer_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
