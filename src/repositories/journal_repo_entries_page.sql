-- One page of entries, newest first, one row per line with the line's
-- amounts (an entry without lines gives one row of NULLs), each entry's lines
-- together; the repository adds them up in 128 bits. The page is cut from
-- the entry ids alone, read in order off the index on entry_date (or on
-- source type and date for one source), so nothing is sorted but the page
-- itself, and only one page of entries is ever joined with its lines. CROSS JOIN keeps the
-- page as the outer loop: with the limit a bound value, the planner would
-- otherwise scan every entry against it. The filter mark is
-- replaced by a WHERE clause built only from known column names and
-- parameter marks; the limit and offset marks by the parameter numbers that
-- follow the filters' own.
SELECT je.id, je.entry_date, je.memo, je.source_type, je.created_by, jl.debit_cents, jl.credit_cents
FROM (
    SELECT je.id
    FROM journal_entries je
    {filters}
    ORDER BY je.entry_date DESC, je.id DESC
    LIMIT {limit} OFFSET {offset}
) AS page
CROSS JOIN journal_entries je ON je.id = page.id
LEFT JOIN journal_lines jl ON jl.entry_id = je.id
ORDER BY je.entry_date DESC, je.id DESC
