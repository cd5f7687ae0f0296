#!/usr/bin/env python3
"""Writes the report templates of the installation into station/rpt_template/.

Each template is a report layout file (GBK, CR LF) for one A4 page of 753 x 1097 pixels,
with the sections and keys in the order in which the report's save writes them, plus the
second-page text area that only templates carry. Standard library only; the outputs are
committed, so this runs only when a template is to be redrawn:

    python3 scripts/make-templates.py
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "station", "rpt_template")

BLACK = 0
DARK_BLUE = 0x800000  # &HBBGGRR: blue 0x80
FONT_KEYS = ("FONTNAME", "FONTITALIC", "FONTSIZE", "FONTSTRIKETHRU", "FONTBOLD", "FONTUNDERLINE")


def num(v):
    return str(int(v)) if float(v).is_integer() else str(v)


def font(name="宋体", size=10.5, bold=False, italic=False, underline=False, strike=False):
    return {"FONTNAME": name, "FONTITALIC": italic, "FONTSIZE": size,
            "FONTSTRIKETHRU": strike, "FONTBOLD": bold, "FONTUNDERLINE": underline}


def font_lines(f, n):
    out = []
    for k in FONT_KEYS:
        v = f[k]
        if isinstance(v, bool):
            v = "True" if v else "False"
        elif isinstance(v, (int, float)):
            v = num(v)
        out.append(f"{k}{n}={v}")
    return out


class Layout:
    def __init__(self):
        self.labels, self.dans, self.texts, self.images, self.lines, self.fields = [], [], [], [], [], []
        self.ico = None
        self.hint = None
        self.page2 = (54, 120, 645, 850)

    def label(self, text, left, top, f=None, color=BLACK, tag=""):
        self.labels.append((text, left, top, f or font(), color, tag))

    def dan(self, left, top, width, height, tag, tab, text="", f=None):
        self.dans.append((text, left, top, f or font(), BLACK, width, height, tab, tag))

    def text(self, left, top, width, height, name, f=None):
        self.texts.append((left, top, f or font(size=12), BLACK, width, height, name))

    def image(self, left, top, width, height):
        self.images.append((left, top, width, height))

    def line(self, left, top, width, height, picture):
        self.lines.append((left, top, width, height, picture))

    def field(self, column, left, top, width, tab, bold_caption=True):
        self.fields.append((column, left, top, width, tab, bold_caption))

    def render(self):
        out = ["[label]"]
        for i, (text, left, top, f, color, tag) in enumerate(self.labels, 1):
            out += [f"NAME{i}={text}", f"TOP{i}={num(top)}", f"LEFT{i}={num(left)}"]
            out += font_lines(f, i)
            out += [f"FORECOLOR{i}={color}", f"tag{i}={tag}"]
        out.append(f"Count={len(self.labels)}")

        out.append("[dan]")
        for i, (text, left, top, f, color, w, h, tab, tag) in enumerate(self.dans, 1):
            out += [f"NAME{i}={text}", f"TOP{i}={num(top)}", f"LEFT{i}={num(left)}"]
            out += font_lines(f, i)
            out += [f"FORECOLOR{i}={color}", f"WIDTH{i}={num(w)}", f"HEIGHT{i}={num(h)}",
                    f"TabIndex{i}={tab}", f"tag{i}={tag}"]
        out.append(f"Count={len(self.dans)}")

        out.append("[text]")
        for i, (left, top, f, color, w, h, name) in enumerate(self.texts, 1):
            out += [f"TOP{i}={num(top)}", f"LEFT{i}={num(left)}"]
            out += font_lines(f, i)
            out += [f"FORECOLOR{i}={color}", f"WIDTH{i}={num(w)}", f"HEIGHT{i}={num(h)}", f"tag{i}={name}"]
        out.append(f"Count={len(self.texts)}")

        out.append("[image]")
        for i, (left, top, w, h) in enumerate(self.images, 1):
            out += [f"LEFT{i}={num(left)}", f"TOP{i}={num(top)}", f"WIDTH{i}={num(w)}",
                    f"HEIGHT{i}={num(h)}", f"picture{i}="]
        out.append(f"Count={len(self.images)}")

        out.append("[line]")
        for i, (left, top, w, h, pic) in enumerate(self.lines, 1):
            out += [f"LEFT{i}={num(left)}", f"TOP{i}={num(top)}", f"WIDTH{i}={num(w)}",
                    f"HEIGHT{i}={num(h)}", f"picture{i}={pic}"]
        out.append(f"Count={len(self.lines)}")

        # Caption and value box share the element number; both sections end with their Count.
        field, lb_temp = ["[field]"], ["[lb_temp]"]
        for i, (column, left, top, width, tab, bold) in enumerate(self.fields, 1):
            field += [f"NAME{i}={column}", f"TOP{i}={num(top)}", f"LEFT{i}={num(left)}"]
            field += font_lines(font(bold=bold), i)
            field.append(f"FORECOLOR{i}={BLACK}")
            lb_temp += font_lines(font(), i)
            lb_temp.append(f"FORECOLOR{i}={BLACK}")
            field += [f"fieldvalue{i}=", f"TabIndex{i}={tab}", f"tag{i}=", f"WIDTH{i}={num(width)}"]
        field.append(f"Count={len(self.fields)}")
        lb_temp.append(f"Count={len(self.fields)}")
        out += field + lb_temp

        out.append("[ico]")
        visible, (left, top, w, h) = self.ico or (False, (40, 25, 64, 64))
        out += [f"visible={'true' if visible else 'false'}", f"LEFT0={left}", f"TOP0={top}",
                f"WIDTH0={w}", f"HEIGHT0={h}"]

        out.append("[hint]")
        visible, (left, top, w, h), pic = self.hint or (False, (560, 380, 140, 140), "")
        out += [f"visible={'true' if visible else 'false'}", f"LEFT0={left}", f"TOP0={top}",
                f"WIDTH0={w}", f"HEIGHT0={h}"]
        if visible:
            out.append(f"picture={pic}")

        out += ["[lb_hint]", "Count=0"]

        l, t, w, h = self.page2
        out += ["[打印分页]", f"LEFTp={l}", f"TOPp={t}", f"WIDTHp={w}", f"HEIGHTp={h}"]
        return "\r\n".join(out) + "\r\n"


def header(lay, title):
    """Hospital name, report title, logo and the three rows of patient fields."""
    # A label sizes itself to its text: 4 characters of 22 pt are about 117 px wide and 34 px
    # high. The report shows a hint line (about 15 px) under the placeholder hospital name, and
    # a 22 px hint frame right above the value box that has the focus: the title and the rules
    # leave room for both.
    lay.label("某某医院", 318, 12, font(size=22, bold=True), DARK_BLUE, "yymc")
    lay.label(title, 376 - len(title) * 12, 64, font(size=18, bold=True), DARK_BLUE)
    lay.ico = (True, (40, 14, 64, 64))
    lay.line(40, 96, 673, 3, "hx.png")
    tab = 1
    rows = [
        [("姓名", 54, 160), ("性别", 224, 100), ("年龄", 334, 110), ("检查号", 454, 245)],
        [("住院号", 54, 160), ("床号", 224, 100), ("送诊科室", 334, 190), ("门诊号", 534, 165)],
        [("检查部位", 54, 270), ("临床诊断", 334, 365)],
    ]
    for r, row in enumerate(rows):
        for column, left, width in row:
            lay.field(column, left, 126 + 25 * r, width, tab)
            tab += 1
    lay.line(40, 201, 673, 1, "hx2.png")
    return tab


def footer(lay, tab):
    """Doctors, report time with the signature line, and the closing rule."""
    # The rule stays above the hint frame of the doctors' boxes, the signature beside the
    # report time, out of the hint frames' way.
    lay.line(40, 878, 673, 1, "hx2.png")
    lay.field("检查医师", 54, 905, 200, tab)
    lay.field("报告医师", 280, 905, 190, tab + 1)
    lay.field("报告时间", 54, 940, 260, tab + 2)
    lay.label("签名：", 490, 940, font(bold=True))
    lay.line(535, 928, 120, 40, "qm\\签名.jpg")
    # The footer text under this rule comes from set_info/cp.txt.
    lay.line(40, 975, 673, 3, "hx.png")


def endoscopy():
    lay = Layout()
    tab = header(lay, "内镜检查报告单")
    # Four stills side by side, 4:3.
    for left in (54, 216, 378, 540):
        lay.image(left, 208, 159, 120)
    lay.line(40, 342, 673, 1, "hx2.png")
    lay.label("检查所见：", 54, 352, font(size=12, bold=True))
    lay.text(54, 376, 490, 260, "检查所见")
    lay.hint = (True, (560, 380, 140, 140), "胃.png")
    lay.label("诊断意见：", 54, 648, font(size=12, bold=True))
    lay.text(54, 672, 645, 140, "诊断意见")
    lay.label("活检：", 54, 826, font(bold=True))
    lay.dan(100, 823, 599, 22, "1001", tab)
    lay.label("建议：", 54, 856, font(bold=True))
    lay.dan(100, 853, 599, 22, "1002", tab + 1)
    footer(lay, tab + 2)
    return lay


def standard():
    lay = Layout()
    tab = header(lay, "图文检查报告单")
    # One slot to start with; the row grows with the stills. The rule and the first body
    # below it follow the row, so nothing else may stand between them.
    lay.image(214, 208, 320, 240)
    lay.line(40, 458, 673, 1, "hx2.png")
    # The findings' caption stands left of the body, which moves up when the row of stills
    # gets lower.
    lay.label("检查所见：", 54, 468, font(size=12, bold=True))
    lay.text(140, 468, 559, 220, "检查所见")
    lay.label("诊断意见：", 54, 700, font(size=12, bold=True))
    lay.text(54, 724, 645, 120, "诊断意见")
    lay.label("建议：", 54, 856, font(bold=True))
    lay.dan(100, 853, 599, 22, "1002", tab)
    footer(lay, tab + 1)
    return lay


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name, lay in (("内镜报告", endoscopy()), ("标准图文报告", standard())):
        with open(os.path.join(ROOT, name + ".ini"), "wb") as f:
            f.write(lay.render().encode("gbk"))


if __name__ == "__main__":
    main()
