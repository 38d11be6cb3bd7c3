"""The same work as the spreadsheet exports, done with openpyxl, for the ratio
lines of spreadsheets_bench: read the same rows from the same database, make
the same text cells and column widths, and save the workbook into memory.
openpyxl runs in its write-only mode, its fastest way to write a workbook.

    openpyxl_bench.py DATABASE RUNS products
    openpyxl_bench.py DATABASE RUNS balance_sheet AS_OF_DATE

prints the median wall time of RUNS runs in milliseconds, and nothing else."""

import io
import sqlite3
import statistics
import sys
import time

from openpyxl import Workbook
from openpyxl.utils import get_column_letter


def dollars(cents):
    sign = "-" if cents < 0 else ""
    return "%s%d.%02d" % (sign, abs(cents) // 100, abs(cents) % 100)


def workbook_bytes(header, rows):
    widths = [len(text) for text in header]
    for row in rows:
        for column, text in enumerate(row):
            if text and len(text) > widths[column]:
                widths[column] = len(text)
    book = Workbook(write_only=True)
    sheet = book.create_sheet("Sheet1")
    for column, width in enumerate(widths, start=1):
        sheet.column_dimensions[get_column_letter(column)].width = width
    sheet.append(header)
    for row in rows:
        # An empty text leaves its cell out, as the exports do.
        sheet.append([text if text else None for text in row])
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def products(connection):
    header = ["SKU", "Name", "Price (USD)", "Cost (USD)", "Currency", "Store Qty", "Warehouse Qty", "Active",
              "Taxable"]
    rows = [
        [sku or "", name, dollars(price), dollars(cost), currency, str(store), str(warehouse),
         "Yes" if active else "No", "Yes" if taxable else "No"]
        for sku, name, price, cost, currency, store, warehouse, active, taxable in connection.execute(
            "SELECT sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, is_active, is_taxable "
            "FROM products ORDER BY name")
    ]
    return workbook_bytes(header, rows)


def balance_sheet(connection, as_of_date):
    chart = connection.execute("SELECT id, name, type FROM accounts ORDER BY name, id").fetchall()
    # Summed in one pass over the lines, as the repository does: a GROUP BY
    # sorts every line first and takes ten times as long.
    sums = {}
    for account, debits, credits in connection.execute(
            "SELECT jl.account_id, jl.debit_cents, jl.credit_cents FROM journal_lines jl "
            "JOIN journal_entries je ON je.id = jl.entry_id WHERE je.entry_date <= ?", (as_of_date,)):
        pair = sums.get(account)
        if pair is None:
            sums[account] = [debits, credits]
        else:
            pair[0] += debits
            pair[1] += credits
    sections = {"asset": [], "liability": [], "equity": []}
    totals = {"asset": 0, "liability": 0, "equity": 0, "income": 0, "expense": 0}
    for account, name, kind in chart:
        if account not in sums:
            continue
        debits, credits = sums[account]
        balance = debits - credits if kind in ("asset", "expense") else credits - debits
        totals[kind] += balance
        if kind in sections:
            sections[kind].append(["  " + name, dollars(balance)])
    earnings = totals["income"] - totals["expense"]
    rows = [["Assets", ""]] + sections["asset"] + [["Total Assets", dollars(totals["asset"])], ["", ""]]
    rows += [["Liabilities", ""]] + sections["liability"]
    rows += [["Total Liabilities", dollars(totals["liability"])], ["", ""]]
    rows += [["Equity", ""]] + sections["equity"] + [["  Current Earnings", dollars(earnings)]]
    rows += [["Total Equity", dollars(totals["equity"])], ["", ""]]
    rows += [["Total Liabilities + Equity", dollars(totals["liability"] + totals["equity"] + earnings)]]
    return workbook_bytes(["Line", "Amount (USD)"], rows)


def main(database, runs, work, *arguments):
    connection = sqlite3.connect(database)
    export = {"products": products, "balance_sheet": balance_sheet}[work]
    times = []
    for _ in range(int(runs)):
        start = time.perf_counter()
        export(connection, *arguments)
        times.append((time.perf_counter() - start) * 1000)
    print("%.1f" % statistics.median(times))


if __name__ == "__main__":
    main(*sys.argv[1:])
