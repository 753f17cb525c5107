// The demo database written at the first start: accounts, roles, the server's
// parameters and the application schema with its data.

#include "EngineInternal.h"
#include "PasswordHash.h"

#include <cstdlib>

namespace zelvar::embedded {

namespace {

// An empty variable counts as unset, so the fallback applies both when the name is missing and
// when it is set to nothing. The result is a std::string copy and does not depend on the
// environment afterwards.
std::string setting(const char* env, const char* fallback)
{
    const char* v = std::getenv(env);
    return v && *v ? v : fallback;
}

// Writes one account row straight into the catalog table. Only the result of makePasswordHash is
// stored, never the password itself, and the caller chooses the id, so ids must not be repeated
// between calls.
void user(SessionCore& s, int id, const std::string& name, const std::string& password,
          const char* tablespace)
{
    execArgs(s,
             "INSERT INTO \"SYS.USER$\"(USER_ID, USERNAME, PASSWORD_HASH, DEFAULT_TABLESPACE, CREATED) "
             "VALUES(?1,?2,?3,?4,?5)",
             {Value::integer(id), Value::text(name), Value::text(makePasswordHash(password)),
              Value::text(tablespace), Value::text(nowText())});
}

// Position matters: seedDemo numbers these names -1, -2, -3 and so on in list order, so "ALTER
// DATABASE", the fifth, gets -5. A name put in the middle shifts the numbers of all that follow.
// Each name here is also granted to DBA.
const char* systemPrivileges[] = {"ALTER ANY INDEX",
                                  "ALTER ANY PROCEDURE",
                                  "ALTER ANY TABLE",
                                  "ALTER ANY TRIGGER",
                                  "ALTER DATABASE",
                                  "ALTER SESSION",
                                  "ALTER SYSTEM",
                                  "ALTER TABLESPACE",
                                  "ALTER USER",
                                  "ANALYZE ANY",
                                  "CREATE ANY CLUSTER",
                                  "CREATE ANY INDEX",
                                  "CREATE ANY PROCEDURE",
                                  "CREATE ANY SEQUENCE",
                                  "CREATE ANY SYNONYM",
                                  "CREATE ANY TABLE",
                                  "CREATE ANY TRIGGER",
                                  "CREATE ANY TYPE",
                                  "CREATE ANY VIEW",
                                  "CREATE CLUSTER",
                                  "CREATE DATABASE LINK",
                                  "CREATE LIBRARY",
                                  "CREATE PROCEDURE",
                                  "CREATE PUBLIC SYNONYM",
                                  "CREATE ROLE",
                                  "CREATE SEQUENCE",
                                  "CREATE SESSION",
                                  "CREATE SYNONYM",
                                  "CREATE TABLE",
                                  "CREATE TABLESPACE",
                                  "CREATE TRIGGER",
                                  "CREATE TYPE",
                                  "CREATE USER",
                                  "CREATE VIEW",
                                  "DELETE ANY TABLE",
                                  "DROP ANY INDEX",
                                  "DROP ANY PROCEDURE",
                                  "DROP ANY SEQUENCE",
                                  "DROP ANY SYNONYM",
                                  "DROP ANY TABLE",
                                  "DROP ANY TRIGGER",
                                  "DROP ANY VIEW",
                                  "DROP PUBLIC SYNONYM",
                                  "DROP TABLESPACE",
                                  "DROP USER",
                                  "EXECUTE ANY PROCEDURE",
                                  "GRANT ANY OBJECT PRIVILEGE",
                                  "GRANT ANY PRIVILEGE",
                                  "GRANT ANY ROLE",
                                  "INSERT ANY TABLE",
                                  "LOCK ANY TABLE",
                                  "SELECT ANY DICTIONARY",
                                  "SELECT ANY SEQUENCE",
                                  "SELECT ANY TABLE",
                                  "UNLIMITED TABLESPACE",
                                  "UPDATE ANY TABLE"};

// The index is stored as the statistic's number, counted from 0, and seedDemo gives the first
// eight names a different class from the rest. Inserting or moving a name among them changes both
// the numbers and which names fall under that limit.
const char* statNames[] = {"logons cumulative",
                           "logons current",
                           "opened cursors cumulative",
                           "opened cursors current",
                           "user commits",
                           "user rollbacks",
                           "user calls",
                           "recursive calls",
                           "session logical reads",
                           "CPU used by this session",
                           "session pga memory",
                           "session uga memory",
                           "db block gets",
                           "consistent gets",
                           "physical reads",
                           "physical writes",
                           "redo size",
                           "sorts (memory)",
                           "sorts (disk)",
                           "table scans (short tables)",
                           "table scans (long tables)",
                           "parse count (total)",
                           "parse count (hard)",
                           "execute count",
                           "bytes sent via SQL*Net to client",
                           "bytes received via SQL*Net from client"};

// The value is held as text whatever the type number says. In the rows below, 1 goes with TRUE or
// FALSE, 2 with text, and 3 and 6 with whole numbers.
struct Param {
    const char* name;
    int type;
    const char* value;
};
// Rows are numbered from 1 in this order when they are stored. The language and territory given
// here are repeated in the nls table below, so a change to one belongs in the other as well.
const Param params[] = {{"db_block_size", 3, "8192"},
                        {"db_name", 2, "ZELVAR"},
                        {"instance_name", 2, "zelvar"},
                        {"user_dump_dest", 2, "/u01/app/oracle/admin/zelvar/udump"},
                        {"background_dump_dest", 2, "/u01/app/oracle/admin/zelvar/bdump"},
                        {"sga_target", 6, "612368384"},
                        {"sga_max_size", 6, "612368384"},
                        {"pga_aggregate_target", 6, "203423744"},
                        {"shared_pool_size", 6, "0"},
                        {"db_cache_size", 6, "0"},
                        {"processes", 3, "150"},
                        {"sessions", 3, "170"},
                        {"open_cursors", 3, "300"},
                        {"optimizer_mode", 2, "ALL_ROWS"},
                        {"compatible", 2, "10.2.0.1.0"},
                        {"nls_language", 2, "JAPANESE"},
                        {"nls_territory", 2, "JAPAN"},
                        {"undo_management", 2, "AUTO"},
                        {"undo_tablespace", 2, "UNDOTBS1"},
                        {"timed_statistics", 1, "TRUE"},
                        {"sql_trace", 1, "FALSE"},
                        {"log_archive_dest", 2, ""},
                        {"remote_login_passwordfile", 2, "EXCLUSIVE"},
                        {"job_queue_processes", 3, "10"}};

// Name and value pairs, stored as they stand and without a number, so their order carries no
// meaning. The date format here has a two-digit year; seedRows gives its own mask to TO_DATE and
// so does not depend on it.
const char* nls[][2] = {{"NLS_LANGUAGE", "JAPANESE"},
                        {"NLS_TERRITORY", "JAPAN"},
                        {"NLS_CURRENCY", "￥"},
                        {"NLS_ISO_CURRENCY", "JAPAN"},
                        {"NLS_NUMERIC_CHARACTERS", ".,"},
                        {"NLS_CALENDAR", "GREGORIAN"},
                        {"NLS_DATE_FORMAT", "RR-MM-DD"},
                        {"NLS_DATE_LANGUAGE", "JAPANESE"},
                        {"NLS_SORT", "BINARY"},
                        {"NLS_TIME_FORMAT", "HH24:MI:SSXFF"},
                        {"NLS_TIMESTAMP_FORMAT", "RR-MM-DD HH24:MI:SSXFF"},
                        {"NLS_TIME_TZ_FORMAT", "HH24:MI:SSXFF TZR"},
                        {"NLS_TIMESTAMP_TZ_FORMAT", "RR-MM-DD HH24:MI:SSXFF TZR"},
                        {"NLS_DUAL_CURRENCY", "￥"},
                        {"NLS_COMP", "BINARY"},
                        {"NLS_LENGTH_SEMANTICS", "BYTE"},
                        {"NLS_NCHAR_CONV_EXCP", "FALSE"}};

// The application schema: departments and employees, customers, products and their
// orders, and documents with LOB columns.
const char* demoDdl[] = {
    "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14), LOC "
    "VARCHAR2(13))",
    "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10), JOB VARCHAR2(9), "
    "MGR NUMBER(4), HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2) CONSTRAINT FK_DEPTNO "
    "REFERENCES DEPT)",
    "CREATE INDEX IX_EMP_DEPTNO ON EMP (DEPTNO)",
    "COMMENT ON TABLE DEPT IS '部署'",
    "COMMENT ON TABLE EMP IS '社員'",
    "COMMENT ON COLUMN EMP.EMPNO IS '社員番号'",
    "COMMENT ON COLUMN EMP.ENAME IS '社員名'",
    "COMMENT ON COLUMN EMP.SAL IS '給与'",
    "COMMENT ON COLUMN DEPT.DNAME IS '部署名'",
    "CREATE TABLE CUSTOMERS (CUSTOMER_ID NUMBER(6) CONSTRAINT PK_CUSTOMERS PRIMARY KEY, NAME VARCHAR2(60) "
    "NOT NULL, "
    "KANA VARCHAR2(60), PREFECTURE VARCHAR2(20), PHONE VARCHAR2(20), CREATED DATE DEFAULT SYSDATE NOT NULL, "
    "CONSTRAINT UK_CUSTOMERS_PHONE UNIQUE (PHONE))",
    "CREATE INDEX IX_CUSTOMERS_KANA ON CUSTOMERS (UPPER(KANA))",
    "COMMENT ON TABLE CUSTOMERS IS '顧客'",
    "COMMENT ON COLUMN CUSTOMERS.NAME IS '顧客名'",
    "COMMENT ON COLUMN CUSTOMERS.KANA IS 'フリガナ'",
    "COMMENT ON COLUMN CUSTOMERS.PREFECTURE IS '都道府県'",
    "CREATE TABLE PRODUCTS (PRODUCT_ID NUMBER(6) CONSTRAINT PK_PRODUCTS PRIMARY KEY, NAME VARCHAR2(80) NOT "
    "NULL, "
    "CATEGORY VARCHAR2(20), PRICE NUMBER(9,2) CONSTRAINT CK_PRODUCTS_PRICE CHECK (PRICE >= 0), STOCK "
    "NUMBER(6) "
    "DEFAULT 0)",
    "CREATE UNIQUE INDEX UX_PRODUCTS_NAME ON PRODUCTS (NAME)",
    "COMMENT ON TABLE PRODUCTS IS '商品'",
    "COMMENT ON COLUMN PRODUCTS.NAME IS '商品名'",
    "COMMENT ON COLUMN PRODUCTS.PRICE IS '単価'",
    "CREATE TABLE ORDERS (ORDER_ID NUMBER(8) CONSTRAINT PK_ORDERS PRIMARY KEY, CUSTOMER_ID NUMBER(6) NOT "
    "NULL "
    "CONSTRAINT FK_ORDERS_CUSTOMER REFERENCES CUSTOMERS, EMPNO NUMBER(4) CONSTRAINT FK_ORDERS_EMP REFERENCES "
    "EMP, "
    "ORDER_DATE DATE NOT NULL, STATUS VARCHAR2(10) DEFAULT 'NEW' CONSTRAINT CK_ORDERS_STATUS CHECK (STATUS "
    "IN "
    "('NEW', 'SHIPPED', 'CANCELLED')), NOTE VARCHAR2(200))",
    "CREATE INDEX IX_ORDERS_CUSTOMER ON ORDERS (CUSTOMER_ID, ORDER_DATE DESC)",
    "COMMENT ON TABLE ORDERS IS '受注'",
    "COMMENT ON COLUMN ORDERS.STATUS IS '状態 (NEW/SHIPPED/CANCELLED)'",
    "CREATE TABLE ORDER_ITEMS (ORDER_ID NUMBER(8) CONSTRAINT FK_ITEMS_ORDER REFERENCES ORDERS ON DELETE "
    "CASCADE, "
    "LINE_NO NUMBER(3), PRODUCT_ID NUMBER(6) NOT NULL CONSTRAINT FK_ITEMS_PRODUCT REFERENCES PRODUCTS, "
    "QUANTITY NUMBER(5) NOT NULL, UNIT_PRICE NUMBER(9,2), CONSTRAINT PK_ORDER_ITEMS PRIMARY KEY (ORDER_ID, "
    "LINE_NO))",
    "COMMENT ON TABLE ORDER_ITEMS IS '受注明細'",
    "CREATE TABLE DOCUMENTS (DOC_ID NUMBER(6) CONSTRAINT PK_DOCUMENTS PRIMARY KEY, TITLE VARCHAR2(100), "
    "BODY CLOB, IMAGE BLOB, NOTE LONG, UPDATED TIMESTAMP(6))",
    "COMMENT ON TABLE DOCUMENTS IS '文書'",
    "CREATE SEQUENCE ORDER_SEQ START WITH 1200 INCREMENT BY 1 CACHE 20",
    "CREATE OR REPLACE VIEW V_ORDER_TOTALS AS SELECT O.ORDER_ID, C.NAME CUSTOMER_NAME, O.ORDER_DATE, "
    "O.STATUS, "
    "SUM(I.QUANTITY * I.UNIT_PRICE) TOTAL FROM ORDERS O, CUSTOMERS C, ORDER_ITEMS I WHERE C.CUSTOMER_ID = "
    "O.CUSTOMER_ID AND I.ORDER_ID = O.ORDER_ID GROUP BY O.ORDER_ID, C.NAME, O.ORDER_DATE, O.STATUS",
    "COMMENT ON TABLE V_ORDER_TOTALS IS '受注合計'",
    "CREATE SYNONYM EMPLOYEES FOR EMP",
    "CREATE OR REPLACE TRIGGER TRG_ORDERS_BI\nBEFORE INSERT ON ORDERS\nFOR EACH ROW\nWHEN (NEW.ORDER_ID IS "
    "NULL)\n"
    "BEGIN\n  SELECT ORDER_SEQ.NEXTVAL INTO :NEW.ORDER_ID FROM DUAL;\nEND;",
    "CREATE OR REPLACE PROCEDURE RAISE_SALARY (P_EMPNO IN NUMBER, P_PERCENT IN NUMBER) IS\nBEGIN\n"
    "  UPDATE EMP SET SAL = ROUND(SAL * (1 + P_PERCENT / 100), 2) WHERE EMPNO = P_EMPNO;\n"
    "  IF SQL%ROWCOUNT = 0 THEN\n    RAISE_APPLICATION_ERROR(-20001, '社員がいません: ' || P_EMPNO);\n  END "
    "IF;\nEND;",
    "CREATE OR REPLACE PACKAGE ORDER_PKG IS\n  FUNCTION ORDER_TOTAL (P_ORDER_ID IN NUMBER) RETURN NUMBER;\n"
    "  PROCEDURE SHIP (P_ORDER_ID IN NUMBER);\nEND ORDER_PKG;",
    "CREATE OR REPLACE PACKAGE BODY ORDER_PKG IS\n  FUNCTION ORDER_TOTAL (P_ORDER_ID IN NUMBER) RETURN "
    "NUMBER IS\n"
    "    V_TOTAL NUMBER;\n  BEGIN\n    SELECT NVL(SUM(QUANTITY * UNIT_PRICE), 0) INTO V_TOTAL FROM "
    "ORDER_ITEMS\n"
    "     WHERE ORDER_ID = P_ORDER_ID;\n    RETURN V_TOTAL;\n  END ORDER_TOTAL;\n\n"
    "  PROCEDURE SHIP (P_ORDER_ID IN NUMBER) IS\n  BEGIN\n    UPDATE ORDERS SET STATUS = 'SHIPPED' WHERE "
    "ORDER_ID = "
    "P_ORDER_ID;\n  END SHIP;\nEND ORDER_PKG;",
    "GRANT SELECT ON DEPT TO PUBLIC",
    "GRANT SELECT ON EMP TO PUBLIC",
};

// Deterministic rows: every first start gives the same data.
void seedRows(SessionCore& s)
{
    // Departments go in first because EMP.DEPTNO refers to them. The numbers are strings only so
    // that one array can hold all three columns; atoi turns them back.
    const char* depts[][3] = {{"10", "ACCOUNTING", "NEW YORK"},
                              {"20", "RESEARCH", "DALLAS"},
                              {"30", "SALES", "CHICAGO"},
                              {"40", "OPERATIONS", "BOSTON"}};
    // Each INSERT in this function is prepared once and then bound and executed again for every
    // row. Parameter numbers start at 1.
    auto dept = prepareOn(s, "INSERT INTO DEPT VALUES (:1, :2, :3)");
    for (auto& d : depts) {
        dept->bind(1, Value::integer(std::atoi(d[0])));
        dept->bind(2, Value::text(d[1]));
        dept->bind(3, Value::text(d[2]));
        dept->execute();
    }
    // Two fields use a marker for a missing value: mgr 0 means no manager and a negative comm
    // means no commission. A comm of 0 is a real amount, as in the row of TURNER.
    struct E {
        int no;
        const char *name, *job;
        int mgr;
        const char* hired;
        double sal, comm;
        int dept;
    };
    // SMITH names manager 7902 before that row is inserted. This works because MGR has no foreign
    // key in the table definition; adding one would require managers to come before their staff.
    const E emps[] = {{7369, "SMITH", "CLERK", 7902, "1980-12-17", 800, -1, 20},
                      {7499, "ALLEN", "SALESMAN", 7698, "1981-02-20", 1600, 300, 30},
                      {7521, "WARD", "SALESMAN", 7698, "1981-02-22", 1250, 500, 30},
                      {7566, "JONES", "MANAGER", 7839, "1981-04-02", 2975, -1, 20},
                      {7654, "MARTIN", "SALESMAN", 7698, "1981-09-28", 1250, 1400, 30},
                      {7698, "BLAKE", "MANAGER", 7839, "1981-05-01", 2850, -1, 30},
                      {7782, "CLARK", "MANAGER", 7839, "1981-06-09", 2450, -1, 10},
                      {7788, "SCOTT", "ANALYST", 7566, "1987-04-19", 3000, -1, 20},
                      {7839, "KING", "PRESIDENT", 0, "1981-11-17", 5000, -1, 10},
                      {7844, "TURNER", "SALESMAN", 7698, "1981-09-08", 1500, 0, 30},
                      {7876, "ADAMS", "CLERK", 7788, "1987-05-23", 1100, -1, 20},
                      {7900, "JAMES", "CLERK", 7698, "1981-12-03", 950, -1, 30},
                      {7902, "FORD", "ANALYST", 7566, "1981-12-03", 3000, -1, 20},
                      {7934, "MILLER", "CLERK", 7782, "1982-01-23", 1300, -1, 10}};
    // There is no column list, so the parameters must follow the column order of CREATE TABLE EMP.
    // The hire date travels as text and is converted by the explicit mask.
    auto emp = prepareOn(s, "INSERT INTO EMP VALUES (:1, :2, :3, :4, TO_DATE(:5, 'YYYY-MM-DD'), :6, :7, :8)");
    for (const E& e : emps) {
        // The markers become a default Value() here: KING has mgr 0 and gets no manager, SMITH has
        // comm -1 and gets no commission, while TURNER keeps a commission of 0.
        Value v[] = {Value::integer(e.no),
                     Value::text(e.name),
                     Value::text(e.job),
                     e.mgr ? Value::integer(e.mgr) : Value(),
                     Value::text(e.hired),
                     Value::real(e.sal),
                     e.comm < 0 ? Value() : Value::real(e.comm),
                     Value::integer(e.dept)};
        // The array counts from 0 and the parameters from 1, hence k + 1. The limit has to match
        // both the array length and the number of placeholders; the loops for the other tables
        // work the same way.
        for (int k = 0; k < 8; ++k)
            emp->bind(k + 1, v[k]);
        emp->execute();
    }
    // The last digit of k picks the family name and the tens digit the given name, so ten by ten
    // names give 100 different customers. For k = 37 that is family 7 and given 3, 中村 美咲.
    const char* family[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤"};
    // Must stay in the same order as the family names, since both arrays are read with the same
    // index; the same holds for givenKana and given.
    const char* familyKana[] = {"サトウ",   "スズキ",   "タカハシ", "タナカ",   "イトウ",
                                "ワタナベ", "ヤマモト", "ナカムラ", "コバヤシ", "カトウ"};
    const char* given[] = {"太郎", "花子", "一郎", "美咲", "健", "陽子", "大輔", "由美", "翔", "恵"};
    const char* givenKana[] = {"タロウ", "ハナコ",   "イチロウ", "ミサキ", "ケン",
                               "ヨウコ", "ダイスケ", "ユミ",     "ショウ", "メグミ"};
    const char* prefectures[] = {"東京都", "大阪府",   "北海道", "愛知県",
                                 "福岡県", "神奈川県", "京都府", "宮城県"};
    auto cust = prepareOn(s, "INSERT INTO CUSTOMERS VALUES (:1, :2, :3, :4, :5, TO_DATE(:6, 'YYYY-MM-DD'))");
    for (int k = 0; k < 100; ++k) {
        char phone[32], created[16];
        // Both number groups grow with k, so no two numbers are equal, as UK_CUSTOMERS_PHONE
        // requires. They stay four digits long up to k = 99, which gives 03-1693-3287.
        std::snprintf(phone, sizeof phone, "03-%04d-%04d", 1000 + k * 7, 2000 + k * 13);
        // The day never goes above 28, so the date is valid in every month, February included. For
        // k = 37 the result is 2022-02-10.
        std::snprintf(created, sizeof created, "20%02d-%02d-%02d", 15 + k % 10, 1 + k % 12, 1 + k % 28);
        // Every ninth customer, starting with k = 4 (customer 5), gets no phone number, which
        // leaves 11 of the 100 without one. The column allows this, as it is UNIQUE but not NOT
        // NULL.
        Value v[] = {Value::integer(k + 1),
                     Value::text(std::string(family[k % 10]) + " " + given[(k / 10) % 10]),
                     Value::text(std::string(familyKana[k % 10]) + " " + givenKana[(k / 10) % 10]),
                     Value::text(prefectures[k % 8]),
                     k % 9 == 4 ? Value() : Value::text(phone),
                     Value::text(created)};
        for (int n = 0; n < 6; ++n)
            cust->bind(n + 1, v[n]);
        cust->execute();
    }
    // There are five categories and ten items, and both are chosen from k, so an item keeps the
    // same category in each of its three types.
    const char* categories[] = {"文具", "書籍", "家電", "食品", "衣料"};
    const char* items[] = {"ボールペン", "ノート",  "辞書", "電卓", "お茶",
                           "コーヒー",   "Tシャツ", "傘",   "時計", "鞄"};
    auto prod = prepareOn(s, "INSERT INTO PRODUCTS VALUES (:1, :2, :3, :4, :5)");
    // Product ids run from 101 to 130. The order lines below compute ids in exactly this range, so
    // a change to the count or the start must be made there too.
    for (int k = 0; k < 30; ++k) {
        // For k = 14 this gives product 115, お茶 2型, with price 100 * 5 + 2 * 0.5 = 501 and stock
        // 518 % 200 = 118. The type number k / 10 + 1 keeps the names distinct for
        // UX_PRODUCTS_NAME, and the lowest possible price is 100, well within the CHECK on PRICE.
        Value v[] = {Value::integer(101 + k),
                     Value::text(std::string(items[k % 10]) + " " + std::to_string(k / 10 + 1) + "型"),
                     Value::text(categories[k % 5]), Value::real(100.0 * (k % 10 + 1) + (k % 3) * 0.5),
                     Value::integer((k * 37) % 200)};
        for (int n = 0; n < 5; ++n)
            prod->bind(n + 1, v[n]);
        prod->execute();
    }
    // Only values that CK_ORDERS_STATUS accepts may appear here. SHIPPED is listed twice so that
    // it comes up twice as often as each of the others.
    const char* statuses[] = {"NEW", "SHIPPED", "SHIPPED", "CANCELLED"};
    // These must be EMPNO values from the employee rows above, because ORDERS.EMPNO refers to EMP.
    // Status, salesman and line count all follow k % 4, so they go together: orders of 7499 are
    // NEW with one line, those of 7844 are CANCELLED with four.
    const int salesmen[] = {7499, 7521, 7654, 7844};
    auto order = prepareOn(s, "INSERT INTO ORDERS VALUES (:1, :2, :3, TO_DATE(:4, 'YYYY-MM-DD'), :5, :6)");
    auto item = prepareOn(s, "INSERT INTO ORDER_ITEMS VALUES (:1, :2, :3, :4, :5)");
    for (int k = 0; k < 150; ++k) {
        char date[16];
        // The day again stays within 28. For k = 10 the date is 2024-11-15, since 70 % 28 = 14.
        std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + k % 12, 1 + (k * 7) % 28);
        // Order ids are given explicitly, 1001 to 1150, so the trigger that fills a null ORDER_ID
        // does not apply, and they stay below 1200, where ORDER_SEQ starts. For k = 10: order
        // 1011, customer 31, employee 7654, SHIPPED, with a note. Since 13 and 100 share no
        // factor, the first 100 orders reach every customer once.
        Value v[] = {Value::integer(1001 + k),        Value::integer(1 + (k * 13) % 100),
                     Value::integer(salesmen[k % 4]), Value::text(date),
                     Value::text(statuses[k % 4]),    k % 5 == 0 ? Value::text("至急") : Value()};
        for (int n = 0; n < 6; ++n)
            order->bind(n + 1, v[n]);
        // The order has to exist before its lines, which refer to it through FK_ITEMS_ORDER.
        order->execute();
        // An order has one to four lines, numbered from 1; ORDER_ID and LINE_NO together form the
        // primary key. Order 1011 (k = 10) gets three.
        for (int line = 1; line <= 1 + k % 4; ++line) {
            int product = 101 + (k * 3 + line * 7) % 30;
            Value w[] = {Value::integer(1001 + k), Value::integer(line), Value::integer(product),
                         Value::integer(1 + (k + line) % 5), Value::real(100.0 * ((product - 101) % 10 + 1))};
            for (int n = 0; n < 5; ++n)
                item->bind(n + 1, w[n]);
            item->execute();
        }
    }
    // Six columns but five parameters: UPDATED is filled by SYSTIMESTAMP, so it shows the time of
    // seeding instead of a fixed value.
    auto doc = prepareOn(s, "INSERT INTO DOCUMENTS VALUES (:1, :2, :3, :4, :5, SYSTIMESTAMP)");
    doc->bind(1, Value::integer(1));
    doc->bind(2, Value::text("操作説明"));
    doc->bind(3, Value::text("この文書はデモ用のCLOBです。\r\n二行目です。"));
    // The eight bytes of the PNG signature with no image data after them, enough to recognise the
    // type but not to show a picture. The length is passed explicitly, so the string does not rely
    // on a terminator.
    doc->bind(4, Value::bytes(std::string("\x89PNG\r\n\x1a\n", 8)));
    doc->bind(5, Value::text("LONG列のメモ"));
    doc->execute();
    // The second row covers the case of null LOB and LONG columns. All five parameters are bound
    // again, so nothing from the first row is reused.
    doc->bind(1, Value::integer(2));
    doc->bind(2, Value::text("Empty document"));
    doc->bind(3, Value::null());
    doc->bind(4, Value::null());
    doc->bind(5, Value::null());
    doc->execute();
}

} // namespace

// Can be run repeatedly: each INSERT selects its row only if the roles it names exist and the
// grant is not there yet. A missing role therefore means no row and no error, which is why
// seedDemo calls this only after filling SYS.ROLE$.
void grantExportRolePrivileges(SessionCore& s)
{
    // What the export and import roles need of the catalog and of other users' data: the
    // dictionary through SELECT_CATALOG_ROLE, and for export every table and sequence and the
    // stored code. Rows a database has already are left as they are.
    for (auto [g, r] : {std::pair{"EXP_FULL_DATABASE", "SELECT_CATALOG_ROLE"},
                        {"IMP_FULL_DATABASE", "SELECT_CATALOG_ROLE"}})
        execArgs(
            s,
            "INSERT INTO \"SYS.ROLEPRIV$\" SELECT ?1, ?2, 'NO', 'YES' WHERE EXISTS (SELECT 1 FROM "
            "\"SYS.ROLE$\" WHERE ROLE = ?1) AND EXISTS (SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE = ?2) AND NOT "
            "EXISTS (SELECT 1 FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE = ?1 AND GRANTED_ROLE = ?2)",
            {Value::text(g), Value::text(r)});
    // These go to the export role alone; the import role gets just the catalog role above. ?1
    // appears twice in the statement but is bound once.
    for (const char* p : {"SELECT ANY TABLE", "SELECT ANY SEQUENCE", "EXECUTE ANY PROCEDURE"})
        execArgs(
            s,
            "INSERT INTO \"SYS.SYSPRIV$\" SELECT 'EXP_FULL_DATABASE', ?1, 'NO' WHERE EXISTS (SELECT 1 FROM "
            "\"SYS.ROLE$\" WHERE ROLE = 'EXP_FULL_DATABASE') AND NOT EXISTS (SELECT 1 FROM \"SYS.SYSPRIV$\" "
            "WHERE GRANTEE = 'EXP_FULL_DATABASE' AND PRIVILEGE = ?1)",
            {Value::text(p)});
}

// Works in two stages: catalog rows are inserted directly, then objects and data are created
// through SQL run as the session's user. Apart from grantExportRolePrivileges, nothing checks for
// existing rows or objects, so it needs a database that has not been seeded. The accounts and
// roles must be in place before the second stage uses them.
void seedDemo(SessionCore& s)
{
    // Despite the variable's name, this password is for SYSTEM; SYS has its own below. The
    // variables count only while seeding, because the accounts keep the hash made from them.
    const std::string dbaPassword = setting("ZELVAR_DEMO_DBA_PASSWORD", "manager");
    const std::string sysPassword = setting("ZELVAR_DEMO_SYS_PASSWORD", "change_on_install");
    const std::string appPassword = setting("ZELVAR_DEMO_APP_PASSWORD", "zelvar");
    user(s, 0, "SYS", sysPassword, "SYSTEM");
    user(s, 5, "SYSTEM", dbaPassword, "SYSTEM");
    user(s, 60, "ZELVAR", appPassword, "USERS");
    // Roles come before the grants because grantExportRolePrivileges looks them up in SYS.ROLE$
    // and skips those it does not find.
    for (const char* r :
         {"DBA", "CONNECT", "RESOURCE", "SELECT_CATALOG_ROLE", "EXP_FULL_DATABASE", "IMP_FULL_DATABASE"})
        execArgs(s, "INSERT INTO \"SYS.ROLE$\" VALUES(?1, 'NO')", {Value::text(r)});
    // Only the first entry names std::tuple: the element type is deduced from it and the other
    // entries convert to it. SYS and SYSTEM are not given the export and import roles themselves
    // but reach them through DBA.
    for (auto [g, r, a] : {std::tuple{"SYS", "DBA", "YES"},
                           {"SYSTEM", "DBA", "YES"},
                           {"ZELVAR", "CONNECT", "NO"},
                           {"ZELVAR", "RESOURCE", "NO"},
                           {"DBA", "SELECT_CATALOG_ROLE", "NO"},
                           {"DBA", "EXP_FULL_DATABASE", "NO"},
                           {"DBA", "IMP_FULL_DATABASE", "NO"}})
        execArgs(s, "INSERT INTO \"SYS.ROLEPRIV$\" VALUES(?1,?2,?3,'YES')",
                 {Value::text(g), Value::text(r), Value::text(a)});
    int n = 0;
    for (const char* p : systemPrivileges) {
        // The counter is raised before it is negated, so the first name gets -1 and 0 is not used.
        execArgs(s, "INSERT INTO \"SYS.SYSPRIVMAP$\" VALUES(?1,?2,0)",
                 {Value::integer(-(++n)), Value::text(p)});
        // Granting in the same loop keeps DBA complete: a privilege added to the list reaches the
        // role without another edit.
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('DBA', ?1, 'YES')", {Value::text(p)});
    }
    grantExportRolePrivileges(s);
    // CONNECT and RESOURCE as the server's own scripts define them (version 10.2 on)
    execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('CONNECT', 'CREATE SESSION', 'NO')", {});
    for (const char* p : {"CREATE CLUSTER", "CREATE TABLE", "CREATE SEQUENCE", "CREATE PROCEDURE",
                          "CREATE TRIGGER", "CREATE TYPE"})
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('RESOURCE', ?1, 'NO')", {Value::text(p)});
    // the application schema's own: space (as a grant of RESOURCE gives it), its views and
    // synonyms, which neither role gives, and its libraries (the library editor's)
    for (const char* p : {"UNLIMITED TABLESPACE", "CREATE VIEW", "CREATE SYNONYM", "CREATE LIBRARY"})
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('ZELVAR', ?1, 'NO')", {Value::text(p)});
    n = 0;
    for (const char* st : statNames) {
        // The values are fixed sample figures, not measurements. For n = 8, "session logical
        // reads", the class changes from 1 to 8 and the value is 11 * 1237 = 13607.
        execArgs(s, "INSERT INTO \"SYS.STATNAME$\" VALUES(?1,?2,?3,?4)",
                 {Value::integer(n), Value::text(st), Value::integer(n < 8 ? 1 : 8),
                  Value::integer((n + 3) * 1237)});
        ++n;
    }
    // Parameters count from 1, unlike the statistics, so the increment comes before the use.
    n = 0;
    for (const Param& p : params)
        execArgs(s, "INSERT INTO \"SYS.PARAM$\" VALUES(?1,?2,?3,?4,'TRUE',?5)",
                 {Value::integer(++n), Value::text(p.name), Value::integer(p.type), Value::text(p.value),
                  Value::text(std::string(p.name) + " parameter")});
    for (auto& kv : nls)
        execArgs(s, "INSERT INTO \"SYS.NLS$\" VALUES(?1,?2)", {Value::text(kv[0]), Value::text(kv[1])});

    s.batch = true;
    // Puts the session back on every way out, including an exception from a statement below. The
    // user and schema are copied here, before they are switched to ZELVAR; batch is not saved and
    // ends as false whatever it was before.
    struct Restore {
        SessionCore& s;
        std::string u, sc;
        ~Restore()
        {
            s.user = u;
            s.schema = sc;
            s.batch = false;
        }
    } restore{s, s.user, s.schema};
    // the plan table everybody can use, as the server's own scripts make it
    runOn(s, std::string("CREATE GLOBAL TEMPORARY TABLE SYS.PLAN_TABLE$ ") + planTableColumns +
                 " ON COMMIT PRESERVE ROWS");
    // The synonym and the grant need the table, so they follow it. All three name SYS explicitly,
    // as the session has not been switched to another user here.
    runOn(s, "CREATE PUBLIC SYNONYM PLAN_TABLE FOR SYS.PLAN_TABLE$");
    runOn(s, "GRANT SELECT, INSERT, UPDATE, DELETE ON SYS.PLAN_TABLE$ TO PUBLIC");

    // the application schema, created as its owner
    s.user = s.schema = "ZELVAR";
    // Runs the list strictly in order, and the list depends on it: tables come before those that
    // refer to them, ORDER_SEQ before the trigger that uses it, and the package before its body.
    for (const char* sql : demoDdl)
        runOn(s, sql);
    // ZELVAR also gets a plan table of its own, built from the same column list as the shared one
    // so that the two cannot differ. In Oracle's name resolution a schema's own table comes before
    // a public synonym.
    runOn(s, std::string("CREATE TABLE PLAN_TABLE ") + planTableColumns);
    // Must come after the DDL and while the session is still ZELVAR, because the INSERT statements
    // name their tables without a schema. The earlier user and schema return only when this
    // function ends.
    seedRows(s);
}

} // namespace zelvar::embedded
