# Reads a table's definition as mysqldump writes it, and prints a fragment that gives the table's first ten rows.
#
#   awk -v schema=shop -v table=orders -f first_rows.awk node1/shop/orders.sql

function column_type(sql) {
  if (sql ~ /^bigint[^ ]* unsigned/) return "DECIMAL"
  if (sql ~ /^(tiny|small|medium|big)?int/) return "INT8"
  if (sql ~ /^float/) return "FLOAT4"
  if (sql ~ /^double/) return "FLOAT8"
  if (sql ~ /^decimal/) return "DECIMAL"
  if (sql ~ /^(datetime|timestamp)/) return "TIMESTAMP"
  if (sql ~ /^date/) return "DATE"
  if (sql ~ /^time/) return "TIME"
  return "BINARY"
}

function add(list, item) { return list == "" ? item : list ", " item }

/^ +`/ {
  split($0, parts, "`")
  name = "\"" parts[2] "\""
  type = "\"" column_type(substr(parts[3], 2)) "\""
  names = add(names, name)
  types = add(types, type)
  fields = add(fields, "[" name ", " type "]")
}

END {
  rest = "\"resultattrs\": [" types "], \"paramset\": [], \"extern_paramset\": []"
  printf "{\"sql\": \"SELECT * FROM %s.%s LIMIT 10\", \"columns\": [%s],\n", schema, table, names
  printf " \"task_id\": 1, \"name\": \"limit\", %s,\n", rest
  printf " \"plan\": {\"type\": \"Limit\", \"limit\": {\"type\": \"Constant\", \"typ\": \"INT8\", \"val\": {\"INT8\": 10}}},\n"
  printf " \"children\": [{\"task_id\": 2, \"name\": \"scan\", %s, \"children\": [],\n", rest
  printf "   \"plan\": {\"type\": \"SeqScan\", \"schema\": \"%s\", \"table\": \"%s\", \"parallelism\": 1,\n", schema, table
  printf "            \"snapshot_donor\": 0, \"read_fields\": [%s]}}]}\n", fields
}
