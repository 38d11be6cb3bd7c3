-- The number of entries the page's filters select. The filter mark is
-- replaced by a WHERE clause built only from known column names and
-- parameter marks.
SELECT COUNT(*)
FROM journal_entries je
{filters}
