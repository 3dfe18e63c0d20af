SELECT l_shipdate, l_extendedprice
FROM lineitem
ORDER BY l_shipdate, l_extendedprice DESC
LIMIT 1 OFFSET 5900000
