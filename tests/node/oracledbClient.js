// node-oracledb in Thick mode against the embedded server library, as an unmodified
// real client: its C layer loads the library as libclntsh.so from the folder given.
//
// Usage: node oracledbClient.js <folder holding libclntsh.so>
// The data folder comes from ZELVAR_SERVER_DATA. Prints one line per check and ends
// with status 1 when any check failed.

'use strict';
const assert = require('assert');
const oracledb = require('oracledb');

const libDir = process.argv[2];
const app = {user: 'ZELVAR', password: 'zelvar', connectString: ''};
const results = [];

async function check(name, body) {
  try {
    await body();
    results.push([name, true]);
    console.log(`PASS ${name}`);
  } catch (e) {
    results.push([name, false]);
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack.split('\n').slice(0, 3).join(' | ') : e}`);
  }
}

async function withConnection(body) {
  const c = await oracledb.getConnection(app);
  try {
    return await body(c);
  } finally {
    await c.close();
  }
}

async function dropTable(c, name) {
  try {
    await c.execute(`DROP TABLE ${name} PURGE`);
  } catch (e) {
    if (e.errorNum !== 942) throw e;
  }
}

async function main() {
  oracledb.initOracleClient({libDir});

  await check('connect and query', () => withConnection(async (c) => {
    const r = await c.execute("SELECT 1 AS N, 'x' AS S, DUMMY FROM DUAL");
    assert.deepStrictEqual(r.rows, [[1, 'x', 'X']]);
    assert.strictEqual(r.metaData[0].name, 'N');
    assert.ok(oracledb.oracleClientVersion >= 1900000000);
    assert.ok(c.oracleServerVersion > 0);
  }));

  await check('sum and average of mixed scales', () => withConnection(async (c) => {
    const r = await c.execute(
      'select sum(x), avg(x) from (select 1 x from dual union all select 0.25 from dual)');
    assert.deepStrictEqual(r.rows, [[1.25, 0.625]]);
  }));

  await check('pool of four with four concurrent queries', async () => {
    const pool = await oracledb.createPool({...app, poolMin: 1, poolMax: 4, poolIncrement: 1});
    try {
      // All four are held before any query runs, so the pool cannot hand one
      // back out early and the four queries really run side by side.
      const conns = await Promise.all([1, 2, 3, 4].map(() => pool.getConnection()));
      let counts;
      try {
        counts = await Promise.all(conns.map(async (c, i) => {
          const r = await c.execute(`SELECT COUNT(*) + ${i + 1} FROM ALL_OBJECTS`);
          return r.rows[0][0];
        }));
      } finally {
        await Promise.all(conns.map((c) => c.close()));
      }
      assert.strictEqual(counts[3] - counts[0], 3);
      assert.strictEqual(pool.connectionsOpen, 4);
      assert.strictEqual(pool.connectionsInUse, 0);
    } finally {
      await pool.close(0);
    }
  });

  await check('binds and fetches of the basic types', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_TYPES');
    await c.execute(`CREATE TABLE NODE_TYPES (ID NUMBER(10), N NUMBER, F BINARY_DOUBLE, S VARCHAR2(40),
                     CH CHAR(3), D DATE, T TIMESTAMP, R RAW(16))`);
    const d = new Date(2024, 1, 29, 13, 45, 7);
    const t = new Date(2024, 11, 31, 23, 59, 58, 123);
    await c.execute(
      'INSERT INTO NODE_TYPES VALUES (:id, :n, :f, :s, :ch, :d, :t, :r)',
      {id: 1, n: 12345.678, f: 0.5, s: 'こんにちは', ch: 'ab', d, t, r: Buffer.from([1, 2, 255])});
    await c.execute('INSERT INTO NODE_TYPES (ID) VALUES (2)');
    const r = await c.execute('SELECT N, F, S, CH, D, T, R FROM NODE_TYPES ORDER BY ID');
    assert.deepStrictEqual(r.rows[0].slice(0, 4), [12345.678, 0.5, 'こんにちは', 'ab ']);
    assert.strictEqual(r.rows[0][4].getTime(), d.getTime());
    assert.strictEqual(r.rows[0][5].getTime(), t.getTime());
    assert.deepStrictEqual(r.rows[0][6], Buffer.from([1, 2, 255]));
    assert.deepStrictEqual(r.rows[1], [null, null, null, null, null, null, null]);
    const out = await c.execute('BEGIN :o := :i * 2; END;',
                                {i: 21, o: {dir: oracledb.BIND_OUT, type: oracledb.NUMBER}});
    assert.strictEqual(out.outBinds.o, 42);
    await c.rollback();
  }));

  await check('binds and fetches of intervals and zoned timestamps', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_INTERVALS');
    await c.execute(`CREATE TABLE NODE_INTERVALS (ID NUMBER(10), YM INTERVAL YEAR(3) TO MONTH,
                     DS INTERVAL DAY(4) TO SECOND(6), TZ TIMESTAMP WITH TIME ZONE)`);
    const ym = new oracledb.IntervalYM({years: 12, months: 7});
    const ds = new oracledb.IntervalDS({days: 3, hours: 4, minutes: 5, seconds: 6, fseconds: 789000000});
    const tz = new Date(2024, 6, 1, 8, 30, 15);
    await c.execute('INSERT INTO NODE_INTERVALS VALUES (:id, :ym, :ds, :tz)',
                    {id: 1, ym: {val: ym, type: oracledb.DB_TYPE_INTERVAL_YM},
                     ds: {val: ds, type: oracledb.DB_TYPE_INTERVAL_DS},
                     tz: {val: tz, type: oracledb.DB_TYPE_TIMESTAMP_TZ}});
    await c.execute("INSERT INTO NODE_INTERVALS VALUES (2, INTERVAL '-1-11' YEAR TO MONTH, " +
                    "INTERVAL '-0 00:00:01.5' DAY TO SECOND, NULL)");
    const r = await c.execute('SELECT ID, YM, DS, TZ FROM NODE_INTERVALS ORDER BY ID');
    assert.deepStrictEqual(r.metaData.slice(1).map((m) => m.dbType),
                           [oracledb.DB_TYPE_INTERVAL_YM, oracledb.DB_TYPE_INTERVAL_DS,
                            oracledb.DB_TYPE_TIMESTAMP_TZ]);
    const [one, two] = r.rows;
    assert.strictEqual(one[1].years, 12);
    assert.strictEqual(one[1].months, 7);
    assert.deepStrictEqual([one[2].days, one[2].hours, one[2].minutes, one[2].seconds, one[2].fseconds],
                           [3, 4, 5, 6, 789000000]);
    assert.strictEqual(one[3].getTime(), tz.getTime());
    assert.deepStrictEqual([two[1].years, two[1].months], [-1, -11]);
    assert.deepStrictEqual([two[2].days, two[2].seconds, two[2].fseconds], [0, -1, -500000000]);
    assert.strictEqual(two[3], null);
    // an interval bound back finds its row
    const back = await c.execute('SELECT ID FROM NODE_INTERVALS WHERE DS = :ds',
                                   {ds: {val: ds, type: oracledb.DB_TYPE_INTERVAL_DS}});
    assert.deepStrictEqual(back.rows, [[1]]);
    await dropTable(c, 'NODE_INTERVALS');
  }));

  await check('BFILE read through a granted directory', async () => {
    const fs = require('fs');
    const os = require('os');
    const path = require('path');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bfile-'));
    const content = Buffer.from(Array.from({length: 100000}, (_, k) => (k * 13) % 256));
    fs.writeFileSync(path.join(folder, 'photo.bin'), content);
    const dba = await oracledb.getConnection({user: 'SYSTEM', password: 'manager', connectString: ''});
    try {
      await dba.execute(`CREATE OR REPLACE DIRECTORY NODE_FILES AS '${folder}'`);
      await dba.execute('GRANT READ ON DIRECTORY NODE_FILES TO ZELVAR');
      await withConnection(async (c) => {
        await dropTable(c, 'NODE_BFILES');
        await c.execute('CREATE TABLE NODE_BFILES (ID NUMBER, F BFILE)');
        await c.execute("INSERT INTO NODE_BFILES VALUES (1, BFILENAME('NODE_FILES', 'photo.bin'))");
        await c.commit();
        const r = await c.execute('SELECT F FROM NODE_BFILES');
        assert.strictEqual(r.metaData[0].dbType, oracledb.DB_TYPE_BFILE);
        const lob = r.rows[0][0];
        assert.deepStrictEqual(lob.getDirFileName(), {dirName: 'NODE_FILES', fileName: 'photo.bin'});
        assert.strictEqual(await lob.fileExists(), true);
        assert.ok(content.equals(await lob.getData()));
        await dropTable(c, 'NODE_BFILES');
      });
    } finally {
      await dba.execute('DROP DIRECTORY NODE_FILES');
      await dba.close();
      fs.rmSync(folder, {recursive: true, force: true});
    }
  });

  await check('executeMany of 10,000 rows', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_MANY');
    await c.execute('CREATE TABLE NODE_MANY (ID NUMBER, NAME VARCHAR2(20))');
    const rows = [];
    for (let i = 0; i < 10000; ++i) rows.push([i, `row ${i}`]);
    const r = await c.executeMany('INSERT INTO NODE_MANY VALUES (:1, :2)', rows,
                                  {bindDefs: [{type: oracledb.NUMBER}, {type: oracledb.STRING, maxSize: 20}]});
    assert.strictEqual(r.rowsAffected, 10000);
    const q = await c.execute('SELECT COUNT(*), SUM(ID) FROM NODE_MANY');
    assert.deepStrictEqual(q.rows, [[10000, 49995000]]);
    await c.commit();
  }));

  await check('LOB read and write over 1 MB', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_LOBS');
    await c.execute('CREATE TABLE NODE_LOBS (ID NUMBER, C CLOB, B BLOB)');
    const text = 'あいう'.repeat(150000) + 'end';
    const bytes = Buffer.alloc(1100000, 7);
    // temporary LOBs written as streams, then bound
    const writeLob = async (type, data) => {
      const lob = await c.createLob(type);
      await new Promise((resolve, reject) => {
        lob.on('error', reject);
        lob.on('finish', resolve);
        lob.end(data);
      });
      return lob;
    };
    const clob = await writeLob(oracledb.CLOB, text);
    const blob = await writeLob(oracledb.BLOB, bytes);
    await c.execute('INSERT INTO NODE_LOBS VALUES (1, :c, :b)', {c: clob, b: blob});
    await clob.close();
    await blob.close();
    const r = await c.execute('SELECT C, B FROM NODE_LOBS');
    const [cl, bl] = r.rows[0];
    assert.strictEqual(cl.type, oracledb.CLOB);
    assert.strictEqual(cl.length, text.length);
    assert.ok((await cl.getData()) === text);
    assert.ok(bytes.equals(await bl.getData()));
    await cl.close();
    await bl.close();
    await c.rollback();
  }));

  await check('DBMS_OUTPUT', () => withConnection(async (c) => {
    await c.execute('BEGIN DBMS_OUTPUT.ENABLE(NULL); END;');
    await c.execute("BEGIN DBMS_OUTPUT.PUT_LINE('hello'); DBMS_OUTPUT.PUT_LINE('world'); END;");
    const lines = [];
    for (;;) {
      const r = await c.execute('BEGIN DBMS_OUTPUT.GET_LINE(:line, :status); END;', {
        line: {dir: oracledb.BIND_OUT, type: oracledb.STRING, maxSize: 32767},
        status: {dir: oracledb.BIND_OUT, type: oracledb.NUMBER}});
      if (r.outBinds.status !== 0) break;
      lines.push(r.outBinds.line);
    }
    assert.deepStrictEqual(lines, ['hello', 'world']);
  }));

  await check('RETURNING INTO, last ROWID and long binds', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_RET');
    await c.execute('CREATE TABLE NODE_RET (ID NUMBER, NAME VARCHAR2(20), C CLOB)');
    const ins = await c.execute(
      "INSERT INTO NODE_RET VALUES (1, 'one', NULL) RETURNING ID, NAME INTO :id, :name",
      {id: {dir: oracledb.BIND_OUT, type: oracledb.NUMBER},
       name: {dir: oracledb.BIND_OUT, type: oracledb.STRING, maxSize: 20}});
    assert.deepStrictEqual(ins.outBinds, {id: [1], name: ['one']});
    assert.ok(ins.lastRowid, 'the ROWID of the inserted row');
    const byRowid = await c.execute('SELECT NAME FROM NODE_RET WHERE ROWID = :r', {r: ins.lastRowid});
    assert.deepStrictEqual(byRowid.rows, [['one']]);
    await c.execute("INSERT INTO NODE_RET VALUES (2, 'two', NULL)");
    const upd = await c.execute('UPDATE NODE_RET SET NAME = UPPER(NAME) RETURNING NAME INTO :n',
                                {n: {dir: oracledb.BIND_OUT, type: oracledb.STRING, maxSize: 20}});
    assert.deepStrictEqual(upd.outBinds.n.sort(), ['ONE', 'TWO']);
    const none = await c.execute('DELETE FROM NODE_RET WHERE ID = 9 RETURNING ID INTO :id',
                                 {id: {dir: oracledb.BIND_OUT, type: oracledb.NUMBER}});
    assert.deepStrictEqual(none.outBinds.id, []);
    // a bind over 32 KB goes through the dynamic bind callbacks
    const long = 'あ'.repeat(40000);
    await c.execute('UPDATE NODE_RET SET C = :c WHERE ID = 1', {c: long});
    const back = await c.execute('SELECT C FROM NODE_RET WHERE ID = 1', [], {fetchInfo: {C: {type: oracledb.STRING}}});
    assert.strictEqual(back.rows[0][0], long);
    // CLOB and BLOB OUT binds of a block
    const lobs = await c.execute("BEGIN :c := 'abc'; :b := HEXTORAW('0102'); END;",
                                 {c: {dir: oracledb.BIND_OUT, type: oracledb.CLOB},
                                  b: {dir: oracledb.BIND_OUT, type: oracledb.BLOB}});
    assert.strictEqual(await lobs.outBinds.c.getData(), 'abc');
    assert.deepStrictEqual(await lobs.outBinds.b.getData(), Buffer.from([1, 2]));
    await dropTable(c, 'NODE_RET');
  }));

  await check('DBMS_OUTPUT line of 32,767 characters', () => withConnection(async (c) => {
    await c.execute('BEGIN DBMS_OUTPUT.ENABLE(NULL); END;');
    await c.execute("BEGIN DBMS_OUTPUT.PUT_LINE(RPAD('x', 32767, 'y')); END;");
    const r = await c.execute('BEGIN DBMS_OUTPUT.GET_LINE(:line, :status); END;', {
      line: {dir: oracledb.BIND_OUT, type: oracledb.STRING, maxSize: 32767},
      status: {dir: oracledb.BIND_OUT, type: oracledb.NUMBER}});
    assert.strictEqual(r.outBinds.status, 0);
    assert.strictEqual(r.outBinds.line.length, 32767);
    assert.ok(r.outBinds.line.startsWith('xy') && r.outBinds.line.endsWith('yy'));
  }));

  await check('date binds in the select list, per-row counts and batch errors', () => withConnection(async (c) => {
    const d = new Date(2024, 1, 28, 10, 0, 0);
    const r = await c.execute('SELECT :d + 1, :d - 0.5 FROM DUAL', {d});
    assert.strictEqual(r.rows[0][0].getTime(), new Date(2024, 1, 29, 10, 0, 0).getTime());
    assert.strictEqual(r.rows[0][1].getTime(), new Date(2024, 1, 27, 22, 0, 0).getTime());
    await dropTable(c, 'NODE_BATCH');
    await c.execute('CREATE TABLE NODE_BATCH (ID NUMBER PRIMARY KEY)');
    const many = await c.executeMany('INSERT INTO NODE_BATCH VALUES (:1)', [[1], [1], [2], [2], [3]],
                                     {batchErrors: true, dmlRowCounts: true});
    assert.deepStrictEqual(many.dmlRowCounts, [1, 0, 1, 0, 1]);
    assert.deepStrictEqual(many.batchErrors.map((e) => [e.offset, e.errorNum]), [[1, 1], [3, 1]]);
    await c.rollback();
  }));

  await check('pool increment, reconfigure and credentials at get', async () => {
    const pool = await oracledb.createPool({...app, poolMin: 0, poolMax: 4, poolIncrement: 2});
    try {
      const first = await pool.getConnection();
      assert.strictEqual(pool.connectionsOpen, 2);
      await pool.reconfigure({poolMax: 1});
      assert.strictEqual(pool.poolMax, 1);
      await first.close();
    } finally {
      await pool.close(0);
    }
    const open = await oracledb.createPool({connectString: '', homogeneous: false, poolMin: 0, poolMax: 2});
    try {
      const c = await open.getConnection({user: app.user, password: app.password});
      const r = await c.execute('SELECT USER FROM DUAL');
      assert.deepStrictEqual(r.rows, [['ZELVAR']]);
      await c.close();
    } finally {
      await open.close(0);
    }
  });

  await check('break during a long query', () => withConnection(async (c) => {
    const started = Date.now();
    const long = c.execute('SELECT COUNT(*) FROM ALL_OBJECTS A, ALL_OBJECTS B, ALL_OBJECTS C');
    // the break comes once the query runs; the query waits for nothing but the break
    await new Promise((resolve) => setTimeout(resolve, 200));
    const breakAt = Date.now();
    await c.break();
    await assert.rejects(long, (e) => e.errorNum === 1013);
    assert.ok(Date.now() - breakAt < 1000, `took ${Date.now() - breakAt} ms after the break`);
    assert.ok(Date.now() - started < 60000);
    const r = await c.execute('SELECT 1 FROM DUAL');
    assert.deepStrictEqual(r.rows, [[1]]);
  }));

  await check('metadata of NUMBER(10,2), VARCHAR2(20 CHAR) and DATE', () => withConnection(async (c) => {
    await dropTable(c, 'NODE_META');
    await c.execute('CREATE TABLE NODE_META (A NUMBER(10,2) NOT NULL, B VARCHAR2(20 CHAR), C DATE, D NUMBER)');
    const r = await c.execute('SELECT A, B, C, D FROM NODE_META');
    const [a, b, cc, d] = r.metaData;
    assert.strictEqual(a.dbType, oracledb.DB_TYPE_NUMBER);
    assert.strictEqual(a.precision, 10);
    assert.strictEqual(a.scale, 2);
    assert.strictEqual(a.nullable, false);
    assert.strictEqual(b.dbType, oracledb.DB_TYPE_VARCHAR);
    assert.strictEqual(b.byteSize, 80);
    assert.strictEqual(b.nullable, true);
    assert.strictEqual(cc.dbType, oracledb.DB_TYPE_DATE);
    assert.strictEqual(d.precision, 0);
    assert.strictEqual(d.scale, -127);
  }));

  await check('error numbers and offsets', () => withConnection(async (c) => {
    await assert.rejects(c.execute('SELECT * FROM NO_SUCH_TABLE'),
                         (e) => e.errorNum === 942 && e.offset === 14 && /^ORA-00942/.test(e.message));
    await assert.rejects(c.execute('SELECT NO_SUCH_COLUMN FROM DUAL'),
                         (e) => e.errorNum === 904 && e.offset === 7);
    await assert.rejects(c.execute("SELECT TO_NUMBER('x') FROM DUAL"), (e) => e.errorNum === 1722);
    await assert.rejects(oracledb.getConnection({...app, password: 'wrong'}), (e) => e.errorNum === 1017);
  }));

  const failed = results.filter((r) => !r[1]).length;
  console.log(`${results.length - failed} of ${results.length} checks passed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.log(`FAIL setup: ${e.stack}`);
  process.exitCode = 1;
});
