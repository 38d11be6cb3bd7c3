-- Version 44: each account's journal lines summed per entry date, so that the
-- statements read a row per account and day instead of every line.
--
-- Triggers keep the table equal to the lines whoever writes them, line by
-- line: a line whose entry is missing is kept under the empty blob, which no
-- date range takes in but the whole ledger does, as the statements' joins
-- and the trial balance treat such a line. An amount that is not an integer
-- makes its day's total NULL, and a sum past 64 bits turns it into a real
-- number; either stays so, and the statements then sum the lines themselves,
-- which is where such rows are refused or summed in 128 bits. A day's row
-- goes when its last line does, so no account appears without lines.
--
-- A later rebuild of journal_entries or journal_lines must create these
-- triggers again: dropping a table drops its triggers.
CREATE TABLE journal_day_totals (
    entry_date NOT NULL,
    account_id INTEGER NOT NULL,
    line_count INTEGER NOT NULL,
    debit_cents INTEGER,
    credit_cents INTEGER,
    PRIMARY KEY (entry_date, account_id)
) WITHOUT ROWID;

CREATE TRIGGER journal_day_totals_line_added AFTER INSERT ON journal_lines
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    VALUES (COALESCE((SELECT entry_date FROM journal_entries WHERE id = NEW.entry_id), X''), NEW.account_id, 1,
            CASE WHEN typeof(NEW.debit_cents) = 'integer' THEN NEW.debit_cents END,
            CASE WHEN typeof(NEW.credit_cents) = 'integer' THEN NEW.credit_cents END)
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
END;

CREATE TRIGGER journal_day_totals_line_removed AFTER DELETE ON journal_lines
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    VALUES (COALESCE((SELECT entry_date FROM journal_entries WHERE id = OLD.entry_id), X''), OLD.account_id, -1,
            CASE WHEN typeof(OLD.debit_cents) = 'integer' THEN -OLD.debit_cents END,
            CASE WHEN typeof(OLD.credit_cents) = 'integer' THEN -OLD.credit_cents END)
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    DELETE FROM journal_day_totals
    WHERE line_count = 0 AND account_id = OLD.account_id
      AND entry_date = COALESCE((SELECT entry_date FROM journal_entries WHERE id = OLD.entry_id), X'');
END;

CREATE TRIGGER journal_day_totals_line_changed AFTER UPDATE ON journal_lines
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    VALUES (COALESCE((SELECT entry_date FROM journal_entries WHERE id = OLD.entry_id), X''), OLD.account_id, -1,
            CASE WHEN typeof(OLD.debit_cents) = 'integer' THEN -OLD.debit_cents END,
            CASE WHEN typeof(OLD.credit_cents) = 'integer' THEN -OLD.credit_cents END)
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    VALUES (COALESCE((SELECT entry_date FROM journal_entries WHERE id = NEW.entry_id), X''), NEW.account_id, 1,
            CASE WHEN typeof(NEW.debit_cents) = 'integer' THEN NEW.debit_cents END,
            CASE WHEN typeof(NEW.credit_cents) = 'integer' THEN NEW.credit_cents END)
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    DELETE FROM journal_day_totals
    WHERE line_count = 0 AND account_id = OLD.account_id
      AND entry_date = COALESCE((SELECT entry_date FROM journal_entries WHERE id = OLD.entry_id), X'');
END;

-- An entry that arrives after its lines, changes its date or goes takes its
-- lines from one day to another (the empty blob when it has none). Posting
-- stores the entry before its lines, so an entry's arrival moves nothing.
CREATE TRIGGER journal_day_totals_entry_added AFTER INSERT ON journal_entries
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT X'', account_id, -1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN -debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN -credit_cents END
    FROM journal_lines WHERE entry_id = NEW.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT NEW.entry_date, account_id, 1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN credit_cents END
    FROM journal_lines WHERE entry_id = NEW.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    DELETE FROM journal_day_totals WHERE entry_date = X'' AND line_count = 0;
END;

CREATE TRIGGER journal_day_totals_entry_redated AFTER UPDATE OF id, entry_date ON journal_entries
WHEN OLD.entry_date IS NOT NEW.entry_date OR OLD.id IS NOT NEW.id
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT OLD.entry_date, account_id, -1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN -debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN -credit_cents END
    FROM journal_lines WHERE entry_id = OLD.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT X'', account_id, 1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN credit_cents END
    FROM journal_lines WHERE entry_id = OLD.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT X'', account_id, -1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN -debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN -credit_cents END
    FROM journal_lines WHERE entry_id = NEW.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT NEW.entry_date, account_id, 1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN credit_cents END
    FROM journal_lines WHERE entry_id = NEW.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    DELETE FROM journal_day_totals WHERE line_count = 0 AND entry_date IN (OLD.entry_date, X'');
END;

-- Before the row goes, while its date is known; the lines' own removal, by
-- the cascade, then finds no entry and takes them from the empty blob.
CREATE TRIGGER journal_day_totals_entry_removed BEFORE DELETE ON journal_entries
BEGIN
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT OLD.entry_date, account_id, -1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN -debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN -credit_cents END
    FROM journal_lines WHERE entry_id = OLD.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
    SELECT X'', account_id, 1,
           CASE WHEN typeof(debit_cents) = 'integer' THEN debit_cents END,
           CASE WHEN typeof(credit_cents) = 'integer' THEN credit_cents END
    FROM journal_lines WHERE entry_id = OLD.id
    ON CONFLICT (entry_date, account_id) DO UPDATE SET
        line_count = line_count + excluded.line_count,
        debit_cents = debit_cents + excluded.debit_cents,
        credit_cents = credit_cents + excluded.credit_cents;
    DELETE FROM journal_day_totals WHERE line_count = 0 AND entry_date = OLD.entry_date;
END;

-- The lines already stored, one at a time as the triggers add them, so that
-- a sum past 64 bits becomes a real number rather than failing the upgrade.
INSERT INTO journal_day_totals (entry_date, account_id, line_count, debit_cents, credit_cents)
SELECT COALESCE(je.entry_date, X''), jl.account_id, 1,
       CASE WHEN typeof(jl.debit_cents) = 'integer' THEN jl.debit_cents END,
       CASE WHEN typeof(jl.credit_cents) = 'integer' THEN jl.credit_cents END
FROM journal_lines jl
LEFT JOIN journal_entries je ON je.id = jl.entry_id
WHERE true
ON CONFLICT (entry_date, account_id) DO UPDATE SET
    line_count = line_count + excluded.line_count,
    debit_cents = debit_cents + excluded.debit_cents,
    credit_cents = credit_cents + excluded.credit_cents;
