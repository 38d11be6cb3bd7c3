-- The chart as the statements list it: by name in byte order, then by id so
-- two accounts of one name keep a fixed order.
SELECT id, name, type
FROM accounts
ORDER BY name, id
