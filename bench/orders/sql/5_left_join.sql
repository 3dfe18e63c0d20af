SELECT order_count, count(*)
FROM (SELECT c_custkey, count(o_orderkey) AS order_count
      FROM customer
      LEFT JOIN orders ON o_custkey = c_custkey AND o_comment NOT LIKE '%special%requests%'
      GROUP BY c_custkey) AS per_customer
GROUP BY order_count
