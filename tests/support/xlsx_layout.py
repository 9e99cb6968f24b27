"""Prints the first sheet of an XLSX workbook as openpyxl reads it, as JSON: the frozen
panes, the width of each column set, and per row each cell's value, type and number
format."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        value = value.isoformat()
    elif isinstance(value, datetime.timedelta):
        value = value.total_seconds()
    return {"v": value, "t": cell.data_type, "f": cell.number_format, "b": bool(cell.font and cell.font.b)}


def main(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    widths = {letter: dim.width for letter, dim in sheet.column_dimensions.items() if dim.width}
    rows = [[cell_json(c) for c in row] for row in sheet.iter_rows()]
    json.dump({"sheet": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
               "widths": widths, "rows": rows}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
