#!/usr/bin/python3
# Writes punches.xls and punches-1904.xls beside this script with xlwt (Debian: python3-xlwt).
# The files are committed; the tests read them and do not need xlwt.
import datetime
import os

import xlwt

here = os.path.dirname(os.path.abspath(__file__))
for name, mode in (("punches.xls", 0), ("punches-1904.xls", 1)):
    book = xlwt.Workbook(encoding="utf-8")
    book.dates_1904 = mode
    sheet = book.add_sheet("Pointages")
    book.add_sheet("Autre").write(0, 0, "pas lue")
    date_time = xlwt.easyxf(num_format_str="dd/mm/yyyy hh:mm:ss")
    date = xlwt.easyxf(num_format_str="dd/mm/yyyy")
    time = xlwt.easyxf(num_format_str="hh:mm")
    for column, title in enumerate(("Matricule", "Date/Temps", "Date", "Heure", "Nom")):
        sheet.write(0, column, title)
    sheet.write(1, 0, 12)
    sheet.write(1, 1, datetime.datetime(2025, 6, 3, 8, 2, 0), date_time)
    sheet.write(1, 4, "Élodie Dupré")
    sheet.write(2, 0, "A-7")
    sheet.write(2, 2, datetime.date(2024, 2, 29), date)
    sheet.write(2, 3, datetime.time(17, 30, 15), time)
    sheet.write(2, 4, 12.5)
    # row 4 left out; row 5 after the gap
    sheet.write(4, 0, 123456789)
    sheet.write(4, 4, "après le trou")
    book.save(os.path.join(here, name))

# wide.xls: one cell in A1 and one in the last cell of the format (IV65536), so that FreeXL
# sets aside room for every cell of the sheet (65,536 x 256) before reading any.
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Large")
sheet.write(0, 0, "Matricule")
sheet.write(65535, 255, 1)
book.save(os.path.join(here, "wide.xls"))
