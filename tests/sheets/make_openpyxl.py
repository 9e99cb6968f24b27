#!/usr/bin/python3
# Writes the openpyxl workbooks of tst_sheet_readers: make_openpyxl.py OUT.xlsx [1904]
import datetime
import sys

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

book = openpyxl.Workbook()
if len(sys.argv) > 2 and sys.argv[2] == "1904":
    book.epoch = CALENDAR_MAC_1904
first = book.active
first.title = "Pointages"
first.append(["Matricule", "Date/Temps", "Date", "Heure", "Nom", "Présent"])
first.append([12, datetime.datetime(2025, 6, 3, 8, 2, 0), None, None, "Élodie Dupré", True])
first.append(["A-7", None, datetime.date(2024, 2, 29), datetime.time(17, 30, 15), 12.5, False])
first["A5"] = 123456789
first["E5"] = "après le trou"
first["D5"] = "=1+1"  # a formula without a cached value reads as an empty cell
first["B2"].number_format = "dd/mm/yyyy hh:mm:ss"
first["C3"].number_format = "dd/mm/yyyy"
first["D3"].number_format = "hh:mm"
book.create_sheet("Autre")["A1"] = "pas lue"
book.save(sys.argv[1])
