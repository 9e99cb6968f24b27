"""Prints an XLSX workbook's first sheet as JSON, as openpyxl reads it: per row, each
cell's value, type, ground colour and rotation; formulas give their stored value."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date)):
        value = value.isoformat()
    fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type == "solid" else None
    return {"v": value, "t": cell.data_type, "fill": fill, "rot": cell.alignment.textRotation}


def main(path):
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path, data_only=False)
    sheet = values.worksheets[0]
    rows = [[cell_json(c) for c in row] for row in sheet.iter_rows()]
    formula_cells = [c.value for row in formulas.worksheets[0].iter_rows() for c in row
                     if isinstance(c.value, str) and c.value.startswith("=")]
    json.dump({"sheet": sheet.title, "sheets": len(values.worksheets), "rows": rows,
               "formulas": formula_cells}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
