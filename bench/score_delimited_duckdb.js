// What DuckDB's sniffer and read_csv find in each file named on the command
// line, told nothing: one line a file, as score_delimited_fread.R writes it.
const d = require('@duckdb/node-api');
const numericTypes = /^(TINYINT|SMALLINT|INTEGER|BIGINT|HUGEINT|UTINYINT|USMALLINT|UINTEGER|UBIGINT|FLOAT|DOUBLE|DECIMAL)/;
(async () => {
  const instance = await d.DuckDBInstance.create(':memory:');
  const c = await instance.connect();
  for (const f of process.argv.slice(2)) {
    const quoted = f.replace(/'/g, "''");
    try {
      const s = (await c.runAndReadAll(`SELECT Delimiter, HasHeader, Columns FROM sniff_csv('${quoted}')`)).getRowsJson()[0];
      const rows = (await c.runAndReadAll(`SELECT * FROM read_csv('${quoted}')`)).getRowsJson();
      const n = rows.length;
      const columns = s[2];
      const numeric = columns.map((col, i) => (numericTypes.test(col.type) ? i : -1)).filter((i) => i >= 0);
      const sums = numeric.map((i) => `${i}:${rows.reduce((t, r) => (r[i] === null ? t : t + Number(r[i])), 0)}`);
      const sep = columns.length === 1 ? 'none' : s[0];
      const names = s[1] ? columns.map((col) => col.name).join('\x1f') : '';
      console.log([f, sep, names, numeric.join(' '), n, sums.join(' ')].join('\t').replace(/\n/g, ' '));
    } catch (e) {
      console.log(`${f}\tERROR`);
    }
  }
})();
