#!/bin/bash
# Two other XLSX readers on the workbook of bench_xlsx_read (the same rows, made in the same
# run): openpyxl in read-only mode (Debian's python3-openpyxl) and the streaming reader of
# exceljs (npm; installed into PEERS, outside the project). Each time is the median of three
# runs of opening the file and reading every row's values, inside the reader's own process.
# Usage: bench/sheets/peers.sh BUILD_DIR [ROWS=100000] [PEERS=/tmp/kova-bench-peers]
set -euo pipefail
build=$1
rows=${2:-100000}
peers=${3:-/tmp/kova-bench-peers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/pointages.xlsx

"$build/bench/sheets/bench_xlsx_read" "$rows" 3 --keep "$file" | tee "$work/ours.txt"
ours=$(awk '/^XlsxReader, every row:/ { print $4 }' "$work/ours.txt")
floor=$(awk '/^floor/ { print $5 }' "$work/ours.txt")

if [ ! -d "$peers/node_modules/exceljs" ]; then
  mkdir -p "$peers"
  (cd "$peers" && npm install --no-save --no-audit --no-fund --silent exceljs)
fi

cat > "$work/read_openpyxl.py" <<'PY'
import sys, time, openpyxl
start = time.perf_counter()
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
rows = sum(1 for _ in book.worksheets[0].iter_rows(values_only=True))
print(rows, (time.perf_counter() - start) * 1000)
PY
cat > "$work/read_exceljs.js" <<'JS'
const ExcelJS = require('exceljs');
(async () => {
  const start = process.hrtime.bigint();
  const reader = new ExcelJS.stream.xlsx.WorkbookReader(process.argv[2],
    { sharedStrings: 'cache', styles: 'cache', hyperlinks: 'ignore', worksheets: 'emit' });
  let rows = 0;
  for await (const sheet of reader) for await (const row of sheet) { rows += row.values.length > 0; }
  console.log(rows, Number(process.hrtime.bigint() - start) / 1e6);
})();
JS

median() { sort -n | sed -n 2p; }
run3() { for _ in 1 2 3; do "$@" | awk '{ print $2 }'; done | median; }
python_ms=$(run3 /usr/bin/python3 "$work/read_openpyxl.py" "$file")
node_ms=$(NODE_PATH="$peers/node_modules" run3 node "$work/read_exceljs.js" "$file")
awk -v o="$ours" -v f="$floor" -v p="$python_ms" -v n="$node_ms" 'BEGIN {
  printf "openpyxl read-only:       %8.1f ms: the program reads %.2f x as fast (goal: 5 or more)\n", p, p / o
  printf "exceljs streaming:        %8.1f ms: the program reads %.2f x as fast (goal: more than 1)\n", n, n / o
  printf "floor (unzip + expat):    %8.1f ms; the program %.2f x, openpyxl %.2f x, exceljs %.2f x\n", f, o / f, p / f, n / f
}'
