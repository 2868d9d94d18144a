#!/usr/bin/env bash
# tirdump.exe under Wine against the Linux tirdump on the same files. The CSV form holds no
# regional setting and must come out the same bytes; the text form must too wherever Wine's
# locale items (ru-RU, en-US) agree with the Linux regional settings, and where they do not,
# the lines differ only in their start and end columns, which show the items read.
#
# usage: tirdump_compare.sh LINUX_BIN WINDOWS_BIN  (WINEPREFIX set up by the caller)
set -uo pipefail
linux=${1:?usage: tirdump_compare.sh LINUX_BIN WINDOWS_BIN}
windows=${2:?usage: tirdump_compare.sh LINUX_BIN WINDOWS_BIN}
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=$root/scripts/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

"$linux"/tirgen --seed 5 20000 "$work/random.buf"
# Many chunks for the worker threads, and a tail of 7 bytes that is never a record.
"$linux"/tirgen --seed 6 300000 "$work/large.buf"
head -c 7 /dev/urandom >>"$work/large.buf"
files=("$root/samples/sample.buf" "$root/tests/cli/fixture.buf" "$work/random.buf" "$work/large.buf")

# The fields of each line that no regional setting touches: code, number, duration.
fixed_columns() { iconv -f CP1251 -t UTF-8 "$1" | awk -F'|' '{print $1 "|" $2 "|" $5}'; }

for file in "${files[@]}"; do
  name=$(basename "$file")
  LC_ALL=C.UTF-8 "$linux"/tirdump --csv "$file" >"$work/linux.csv"
  LC_ALL=C.UTF-8 "$wine" "$windows"/tirdump.exe --csv "$file" >"$work/windows.csv"
  if cmp -s "$work/linux.csv" "$work/windows.csv"; then
    echo "ok:   $name --csv: the same $(stat -c %s "$work/linux.csv") bytes"
  else
    echo "FAIL: $name --csv differs: $(cmp "$work/linux.csv" "$work/windows.csv" | head -1)"
    failures=$((failures + 1))
  fi
  for locale in ru_RU.UTF-8 en_US.UTF-8; do
    LC_ALL=$locale "$linux"/tirdump "$file" >"$work/linux.txt"
    LC_ALL=$locale "$wine" "$windows"/tirdump.exe "$file" >"$work/windows.txt"
    if cmp -s "$work/linux.txt" "$work/windows.txt"; then
      echo "ok:   $name $locale: the same $(stat -c %s "$work/linux.txt") bytes"
      continue
    fi
    if [ "$(wc -l <"$work/linux.txt")" = "$(wc -l <"$work/windows.txt")" ] &&
       cmp -s <(fixed_columns "$work/linux.txt") <(fixed_columns "$work/windows.txt"); then
      echo "ok:   $name $locale: the same lines but for the dates and times Wine's items make:"
      diff <(iconv -f CP1251 -t UTF-8 "$work/linux.txt") \
           <(iconv -f CP1251 -t UTF-8 "$work/windows.txt") | grep '^[<>]' | head -2 | sed 's/^/        /'
    else
      echo "FAIL: $name $locale: lines differ beyond the regional settings:"
      diff <(iconv -f CP1251 -t UTF-8 "$work/linux.txt") \
           <(iconv -f CP1251 -t UTF-8 "$work/windows.txt") | head -6 | sed 's/^/        /'
      failures=$((failures + 1))
    fi
  done
done

# Standard input and -o go through the same chain.
LC_ALL=ru_RU.UTF-8 "$linux"/tirdump "$work/random.buf" >"$work/linux.txt"
LC_ALL=ru_RU.UTF-8 "$wine" "$windows"/tirdump.exe - <"$work/random.buf" >"$work/stdin.txt"
LC_ALL=ru_RU.UTF-8 "$wine" "$windows"/tirdump.exe -o "$work/out.txt" "$work/random.buf"
LC_ALL=ru_RU.UTF-8 "$wine" "$windows"/tirdump.exe "$work/random.buf" >"$work/windows.txt"
for made in stdin.txt out.txt; do
  if cmp -s "$work/windows.txt" "$work/$made"; then
    echo "ok:   $made is what standard output gets"
  else
    echo "FAIL: $made differs from standard output"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
