#!/usr/bin/python3
"""Fills the score-report workbook for examhost through LibreOffice Calc.

    xlsexport.py TEMPLATE ROWS OUTPUT

TEMPLATE is an Excel 97 workbook whose sheet "Sheet1" holds the title and the
column headers in rows 1 and 2; ROWS is UTF-8 text, one table row per line,
cells separated by tabs. The rows are written from row 3 on as text, in one
call, and the result is saved as Excel 97 at OUTPUT. Exit 0 on success;
otherwise the reason is the last line on standard error.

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

import uno
from com.sun.star.beans import PropertyValue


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
                    raise RuntimeError("LibreOffice ended while starting (exit %s)" % proc.returncode)
                if time.monotonic() > deadline:
                    raise RuntimeError("LibreOffice did not answer within %d s" % timeout)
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


def uno_safe(fn):
    """Turns office exceptions into plain ones: a UNO exception cannot travel
    through the office() context manager's clean-up."""
    def wrapped(*args):
        try:
            return fn(*args)
        except RuntimeError:
            raise
        except Exception as e:
            raise RuntimeError(getattr(e, "Message", "") or str(e) or e.__class__.__name__) from None
    return wrapped


def fill(template, rows_file, output):
    with open(rows_file, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.rstrip("\n") != ""]
    width = 11
    rows = [tuple((r + [""] * width)[:width]) for r in rows]
    if not os.path.isfile(template):
        raise RuntimeError("template workbook not found: %s" % template)
    with office() as desktop:
        uno_safe(_fill)(desktop, template, rows, width, output)


def text_format(doc):
    """Key of the "@" (text) number format in this document."""
    from com.sun.star.lang import Locale
    formats = doc.NumberFormats
    locale = Locale()
    key = formats.queryKey("@", locale, False)
    return key if key != -1 else formats.addNew("@", locale)


def _fill(desktop, template, rows, width, output):
    doc = desktop.loadComponentFromURL(
        url(template), "_blank", 0, props(Hidden=True, FilterName="MS Excel 97"))
    if doc is None:
        raise RuntimeError("LibreOffice could not open the template %s" % template)
    try:
        sheet = doc.Sheets.getByName("Sheet1")
        if rows:
            target = sheet.getCellRangeByPosition(0, 2, width - 1, 2 + len(rows) - 1)
            # Strings go in as text cells; the text format keeps "001" and "96%"
            # as the table shows them when a teacher edits a cell later.
            target.NumberFormat = text_format(doc)
            target.setDataArray(tuple(rows))
        doc.storeToURL(url(output), props(FilterName="MS Excel 97", Overwrite=True))
    finally:
        doc.close(True)


def main(argv):
    # examhost ends a run it no longer needs with SIGTERM; leaving through
    # SystemExit runs the clean-up that closes the private office.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(argv) != 4:
        print("usage: xlsexport.py TEMPLATE ROWS OUTPUT", file=sys.stderr)
        return 2
    try:
        fill(argv[1], argv[2], argv[3])
    except Exception as e:  # the reason goes to the teacher's message box
        print(str(e) or e.__class__.__name__, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
