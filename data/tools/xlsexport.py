#!/usr/bin/python3
"""Fills the score-report workbook for examhost through LibreOffice Calc.

    xlsexport.py TEMPLATE ROWS OUTPUT

TEMPLATE is an Excel 97 workbook whose sheet "Sheet1" holds the title and the
column headers in rows 1 and 2; ROWS is UTF-8 text, one table row per line,
cells separated by tabs. The rows are written from row 3 on as text, in one
call, the page is set to print all columns on one page wide, and the result
is saved as Excel 97 at OUTPUT. Exit 0 on success; otherwise the reason, in
Chinese for the teacher's message box, is the last line on standard error.

A private LibreOffice runs for each call, with its own profile, so it neither
waits for nor disturbs an office the teacher has open.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
except ImportError:  # reported by main(), in words the teacher can read
    uno = None


def props(**kw):
    out = []
    for k, v in kw.items():
        p = PropertyValue()
        p.Name, p.Value = k, v
        out.append(p)
    return tuple(out)


@contextlib.contextmanager
def office(timeout=60.0):
    """Starts a headless LibreOffice and yields its desktop."""
    soffice = shutil.which("soffice") or "/usr/bin/soffice"
    profile = tempfile.mkdtemp(prefix="examhost-lo-")
    pipe = "examhost_%d_%d" % (os.getpid(), int(time.time() * 1000))
    proc = subprocess.Popen(
        [soffice, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
         "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + timeout
        while True:
            try:
                ctx = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if proc.poll() is not None:
                    raise RuntimeError("LibreOffice 启动时意外退出（退出码 %s）。" % proc.returncode)
                if time.monotonic() > deadline:
                    raise RuntimeError("LibreOffice 在 %d 秒内没有响应。" % timeout)
                time.sleep(0.1)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        try:
            yield desktop
        finally:
            with contextlib.suppress(Exception):
                desktop.terminate()
    finally:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(profile, ignore_errors=True)


def url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


@contextlib.contextmanager
def step(failure):
    """One step of the work: an office exception becomes a plain one that
    says in Chinese which step failed (a UNO exception can neither travel
    through the office() clean-up nor be read by the teacher); the office's
    own words go to standard error before it, for whoever looks into it."""
    try:
        yield
    except RuntimeError:
        raise
    except Exception as e:
        print(getattr(e, "Message", "") or str(e) or e.__class__.__name__, file=sys.stderr)
        raise RuntimeError(failure) from None


def set_up_page(doc, sheet):
    """The printed report: all columns on one page wide, as many pages tall
    as the rows need; no header (the office would print the sheet's name)
    and "第 1 页，共 2 页" in the footer instead of the office's English one."""
    style = doc.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
    style.ScaleToPagesX = 1
    style.ScaleToPagesY = 0
    style.HeaderIsOn = False
    style.FooterIsOn = True
    footer = style.RightPageFooterContent
    for part in (footer.LeftText, footer.RightText):
        part.String = ""
    centre = footer.CenterText
    centre.String = ""
    cursor = centre.createTextCursor()
    centre.insertString(cursor, "第 ", False)
    centre.insertTextContent(cursor, doc.createInstance("com.sun.star.text.TextField.PageNumber"), False)
    centre.insertString(cursor, " 页，共 ", False)
    centre.insertTextContent(cursor, doc.createInstance("com.sun.star.text.TextField.PageCount"), False)
    centre.insertString(cursor, " 页", False)
    style.RightPageFooterContent = footer
    style.LeftPageFooterContent = footer


def fill(template, rows_file, output):
    try:
        with open(rows_file, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.rstrip("\n") != ""]
    except (OSError, UnicodeError):
        raise RuntimeError("无法读取成绩数据 %s。" % rows_file) from None
    width = 11
    rows = [tuple((r + [""] * width)[:width]) for r in rows]
    if not os.path.isfile(template):
        raise RuntimeError("找不到工作簿模板 %s。" % template)
    with office() as desktop:
        _fill(desktop, template, rows, width, output)


def text_format(doc):
    """Key of the "@" (text) number format in this document."""
    from com.sun.star.lang import Locale
    formats = doc.NumberFormats
    locale = Locale()
    key = formats.queryKey("@", locale, False)
    return key if key != -1 else formats.addNew("@", locale)


def _fill(desktop, template, rows, width, output):
    with step("LibreOffice 无法打开工作簿模板 %s。" % template):
        doc = desktop.loadComponentFromURL(
            url(template), "_blank", 0, props(Hidden=True, FilterName="MS Excel 97"))
    if doc is None:
        raise RuntimeError("LibreOffice 无法打开工作簿模板 %s。" % template)
    try:
        with step("工作簿模板 %s 中没有工作表 Sheet1。" % template):
            sheet = doc.Sheets.getByName("Sheet1")
        with step("LibreOffice 填写成绩时出错。"):
            if rows:
                target = sheet.getCellRangeByPosition(0, 2, width - 1, 2 + len(rows) - 1)
                # Strings go in as text cells; the text format keeps "001" and "96%"
                # as the table shows them when a teacher edits a cell later.
                target.NumberFormat = text_format(doc)
                target.setDataArray(tuple(rows))
            # Set here as well as in the template: a template made before
            # still prints on one page wide.
            set_up_page(doc, sheet)
        # Written beside the target and renamed over it: a full disk or a kill
        # never leaves the previous export cut short.
        partial = output + ".part"
        with step("无法保存 %s：文件夹不存在、没有写入权限，或文件正被其他程序打开。" % output):
            doc.storeToURL(url(partial), props(FilterName="MS Excel 97", Overwrite=True))
            os.replace(partial, output)
    finally:
        with contextlib.suppress(Exception):
            doc.close(True)


def main(argv):
    # examhost ends a run it no longer needs with SIGTERM; leaving through
    # SystemExit runs the clean-up that closes the private office.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    # The reason goes to the teacher's message box as UTF-8, whatever the locale.
    sys.stderr.reconfigure(encoding="utf-8")
    if len(argv) != 4:
        print("用法：xlsexport.py 模板 成绩数据 输出文件", file=sys.stderr)
        return 2
    if uno is None:
        print("未安装 LibreOffice 的 Python 接口（python3-uno）。", file=sys.stderr)
        return 1
    try:
        fill(argv[1], argv[2], argv[3])
    except RuntimeError as e:
        print(str(e), file=sys.stderr)
        return 1
    except Exception as e:
        print(repr(e), file=sys.stderr)
        print("生成工作簿时出现意外错误。", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
