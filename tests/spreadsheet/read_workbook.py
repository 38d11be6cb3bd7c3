"""Reads an xlsx file back with openpyxl and prints what a spreadsheet program
would see, as one JSON object: the sheet names, every row of the first sheet
from row 1 to its last (a missing cell as null, a text cell as its text, any
other cell as "<type:value>" so that it never passes for text), and the width
of each column (null when the file sets none)."""

import json
import sys

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter


def main(path):
    book = load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append(None)
            elif cell.data_type == "s" and isinstance(cell.value, str):
                cells.append(cell.value)
            else:
                cells.append("<%s:%r>" % (cell.data_type, cell.value))
        rows.append(cells)
    # A sheet with nothing on it still reports one empty row.
    if sheet.max_row == 1 and all(cell is None for cell in rows[0]):
        rows = []
    widths = []
    for column in range(1, sheet.max_column + 1):
        letter = get_column_letter(column)
        dimension = sheet.column_dimensions.get(letter) if letter in sheet.column_dimensions else None
        widths.append(dimension.width if dimension is not None and dimension.customWidth else None)
    json.dump({"sheets": book.sheetnames, "rows": rows, "widths": widths}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
