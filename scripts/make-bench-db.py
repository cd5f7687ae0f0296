#!/usr/bin/env python3
"""Makes a large examination database for the benchmarks: make-bench-db.py ROWS OUT.mdb [SHAPE]

The schema is station/kv.sql; the rows are examinations numbered 1..ROWS, saved in order
during working hours, with realistic Chinese names, ages, departments, findings and
conclusions. SHAPE says when they were saved:
  uniform   evenly over the ten years up to today (the default)
  oneday    90 % of them today, the rest evenly over the ten years before
  lastyear  evenly over the last 365 days
The same ROWS and SHAPE always give the same database."""
import datetime
import os
import random
import re
import sqlite3
import sys

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉兰萍红娥建国建华志强文杰晓东海燕雪梅春梅丽娟淑珍凤英玉梅桂芳德明永强俊杰子涵欣怡浩然宇轩梓萱"
DEPARTMENTS = ["消化内科", "普外科", "肝胆外科", "体检中心", "急诊科", "老年科", "肿瘤科", "儿科", "呼吸内科", "门诊"]
PARTS = ["胃", "食管", "十二指肠", "结肠", "直肠", "胃、十二指肠", "全结肠", "食管、胃"]
CLINICAL = ["上腹痛待查", "反酸、烧心", "黑便待查", "胃炎", "便血待查", "腹泻", "体检", "贫血待查", "吞咽困难", "消瘦待查"]
FINDINGS = [
    "食管黏膜光滑，血管纹理清晰，齿状线清楚。",
    "贲门开闭良好，胃底黏液湖清亮，量中等。",
    "胃体黏膜充血水肿，红白相间，以红为主，皱襞规则。",
    "胃角弧度存在，黏膜光整。",
    "胃窦黏膜充血，散在点片状糜烂，蠕动良好。",
    "幽门圆，开闭良好。",
    "十二指肠球部及降部未见异常。",
    "所见结肠黏膜光滑，血管纹理清晰，未见新生物。",
    "直肠距肛门约8cm见一直径约0.5cm息肉，予以钳除。",
    "回盲瓣呈唇形，阑尾开口清晰。",
]
CONCLUSIONS = ["慢性浅表性胃炎", "慢性非萎缩性胃炎伴糜烂", "反流性食管炎（LA-A级）", "十二指肠球部溃疡（A1期）",
               "结肠息肉（已钳除）", "慢性萎缩性胃炎", "胃息肉", "内镜检查未见明显异常", "直肠炎", "胆汁反流性胃炎"]
DOCTORS = ["王建华", "李志强", "张海燕", "刘晓东", "陈雪梅", "赵文杰", "周春梅"]


def schema_statements(path):
    text = "\n".join(l for l in open(path, encoding="utf-8").read().split("\n") if not l.strip().startswith("--"))
    return [s.strip() for s in text.split(";") if s.strip()]


SHAPES = ("uniform", "oneday", "lastyear")


def saved_at(shape, i, rows, end):
    """When examination i of rows was saved: ascending in i, ending today at 17:00 (end)."""
    if shape == "oneday":
        old = rows // 10
        if i > old:  # today, evenly over the working day
            return end - datetime.timedelta(hours=9) + datetime.timedelta(seconds=9 * 3600 * (i - old) / (rows - old))
        start, last = end - datetime.timedelta(days=3650), end - datetime.timedelta(days=1)
        t = start + datetime.timedelta(seconds=(last - start).total_seconds() * i / max(1, old))
    else:
        start = end - datetime.timedelta(days=3650 if shape == "uniform" else 364)
        t = start + datetime.timedelta(seconds=(end - start).total_seconds() * i / rows)
    return t.replace(hour=8 + (t.hour % 9))


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] not in SHAPES):
        sys.exit("usage: make-bench-db.py ROWS OUT.mdb [%s]" % "|".join(SHAPES))
    rows, out = int(sys.argv[1]), sys.argv[2]
    shape = sys.argv[3] if len(sys.argv) == 4 else "uniform"
    here = os.path.dirname(os.path.abspath(__file__))
    tmp = out + ".part"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    db.execute("PRAGMA journal_mode=OFF")
    db.execute("PRAGMA synchronous=OFF")
    statements = schema_statements(os.path.join(here, "..", "station", "kv.sql"))
    later = [s for s in statements if re.match(r"CREATE\s+(UNIQUE\s+)?INDEX", s, re.I)]
    for s in statements:
        if s not in later:
            db.execute(s)
    rnd = random.Random(rows)
    end = datetime.datetime.now().replace(hour=17, minute=0, second=0, microsecond=0)
    insert = ("INSERT INTO zhu (标识号, 报告日期, 检查号, 姓名, 性别, 年龄, 住院号, 门诊号, 床号, 病区, 送诊科室, 科别, "
              "送诊医师, 检查部位, 临床诊断, 检查所见, 诊断意见, 检查医师, 报告医师, 报告时间, 费用, 打印, 采集) "
              "VALUES (" + ",".join("?" * 23) + ")")
    batch = []
    for i in range(1, rows + 1):
        when = saved_at(shape, i, rows, end).strftime("%Y-%m-%d %H:%M:%S")
        inpatient = rnd.random() < 0.3
        name = rnd.choice(SURNAMES) + "".join(rnd.choice(GIVEN) for _ in range(rnd.choice((1, 2))))
        findings = "".join(rnd.sample(FINDINGS, rnd.randint(3, 6)))
        batch.append((i, when, "J%08d" % i, name, rnd.choice("男女"), "%d岁" % rnd.randint(6, 92),
                      "Z%07d" % rnd.randint(1, 9999999) if inpatient else None,
                      None if inpatient else "M%08d" % rnd.randint(1, 99999999),
                      str(rnd.randint(1, 60)) if inpatient else None,
                      "%d病区" % rnd.randint(1, 20) if inpatient else None,
                      rnd.choice(DEPARTMENTS), "内镜中心", rnd.choice(DOCTORS), rnd.choice(PARTS),
                      rnd.choice(CLINICAL), findings, rnd.choice(CONCLUSIONS), rnd.choice(DOCTORS),
                      rnd.choice(DOCTORS), when, rnd.choice((180.0, 260.0, 420.0, 680.0)),
                      "是" if rnd.random() < 0.95 else "否", "是"))
        if len(batch) == 20000:
            db.executemany(insert, batch)
            batch.clear()
    if batch:
        db.executemany(insert, batch)
    for s in later:
        db.execute(s)
    db.commit()
    db.close()
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
