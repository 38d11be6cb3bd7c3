-- The queue of error reports waiting to be uploaded; the writer supplies
-- every value.
CREATE TABLE pending_error_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    error_type TEXT NOT NULL,
    message TEXT NOT NULL,
    stack_trace TEXT,
    context TEXT,
    app_version TEXT NOT NULL,
    os_platform TEXT NOT NULL,
    occurred_at TEXT NOT NULL,
    created_at TEXT NOT NULL
);
