SET DEFINE OFF

-- 値を書けない列は null で出力しています: R
INSERT INTO SYSTEM.OUTFIX values(1,'Smith, J','say "hi"',1234.5,to_date('2020/01/31', 'yyyy/mm/dd'),
null)
/
INSERT INTO SYSTEM.OUTFIX values(2,null,'line1
line2',null,null,null)
/
INSERT INTO SYSTEM.OUTFIX values(3,'日本語のテキスト','A&B<C>',-0.25,to_date('2021/06/15 13:45:10', 'yyyy/mm/dd hh24:mi:ss'),
null)
/
INSERT INTO SYSTEM.OUTFIX values(4,'O''Neil','tab	here',0,to_date('1999/12/31 23:59:59', 'yyyy/mm/dd hh24:mi:ss'),
null)
/
COMMIT
/
