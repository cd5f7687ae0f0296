-- Schema of kv.mdb, the station's examination database (SQLite 3).
-- scripts/make-station.sh and the test fixture run it once, on a new file.
-- One statement ends with ';' at the end of a line; comments stand on lines of their own.
--
-- Declared types decide the class a column belongs to:
--   TEXT, VARCHAR(n), LONGTEXT (MEMO) -> text; DATETIME -> date ("YYYY-MM-DD HH:MM:SS");
--   INTEGER -> integer; anything else (REAL here) -> not written from a panel field.
-- A text column's type must be one SQLite reads as text (with CHAR or TEXT in it), or SQLite
-- stores a text that looks like a number as that number ("007" as 7): the long texts are
-- LONGTEXT, not MEMO. The program changes a MEMO column of an older kv.mdb so when it opens it.
-- The column order is the order of the patient panel.
-- One referring (送诊医师) and one examining (送检医师) doctor column; the program also knows
-- 送诊医生 and 送检医生, which a designer may add. 预产期 is text: the due-date aid writes
-- "y年m月d日", and a date column would give every new examination today's date.

-- One row per examination, replaced whole at each save of the current examination.
CREATE TABLE zhu (
  标识号 INTEGER,
  报告日期 DATETIME,
  检查号 VARCHAR(50),
  姓名 VARCHAR(50),
  性别 VARCHAR(10),
  年龄 VARCHAR(20),
  住院号 VARCHAR(50),
  门诊号 VARCHAR(50),
  床号 VARCHAR(20),
  病区 VARCHAR(50),
  送诊科室 VARCHAR(50),
  科别 VARCHAR(50),
  送诊医师 VARCHAR(50),
  送检医师 VARCHAR(50),
  检查部位 VARCHAR(100),
  临床诊断 VARCHAR(200),
  检查所见 LONGTEXT,
  诊断意见 LONGTEXT,
  检查医师 VARCHAR(50),
  报告医师 VARCHAR(50),
  报告时间 DATETIME,
  预产期 VARCHAR(50),
  费用 REAL,
  打印 VARCHAR(10),
  采集 VARCHAR(10)
);

-- The examination number is looked up at every save, open and delete.
CREATE INDEX zhu_exam_id ON zhu (标识号);

-- The browsers filter every view on the save date; a view in the order of the number is sorted
-- from the index alone.
CREATE INDEX zhu_report_date_id ON zhu (报告日期, 标识号);

-- The lists sort by the patient's name and the quick search looks it up.
CREATE INDEX zhu_name ON zhu (姓名);

-- The quick search counts and lists 未打印 and 未采图 by number: only their rows are in these.
CREATE INDEX zhu_unprinted ON zhu (打印, 标识号) WHERE 打印 = '否';
CREATE INDEX zhu_uncaptured ON zhu (采集, 标识号) WHERE 采集 = '否';

-- The program adds, when it opens the database, the tables es_rowcount (the rows of zhu, and
-- those of 未打印 and 未采图) and es_daycount (the rows of each day of 报告日期), kept by triggers,
-- so that the lists count a view range or a fixed list without reading its rows.
