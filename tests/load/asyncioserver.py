#!/usr/bin/env python3
"""A measuring stick, not product code: the LAN exam protocol in plain asyncio,
as few lines as serve the load driver, so examhost's CPU can be set beside a
straightforward server on the same machine:

    loaddriver --examhost tests/load/asyncioserver.py --candidates 1000

Takes the arguments the load driver gives examhost (--port, --paper, --export;
the rest ignored), prints "listening PORT", answers LOGIN with LOGINOK, GETPAPER
with the header and 300-character pieces paced by CONTINUE, keeps SCORE and QUIT,
and writes the results on SIGTERM."""

import argparse
import asyncio
import signal

FIELDS = {"LOGIN": 4, "GETPAPER": 1, "CONTINUE": 0, "SCORE": 9, "QUIT": 1}
WORDS = ["", "ALLOWSEL", "ALLOWPAUSE", "", "", ""]  # lock, sel, pause, start, backspace, checkcode


def message(*fields):
    return ("#" + "".join(f + "#" for f in fields)).encode("gbk")


class Exam:
    def __init__(self, text, minutes):
        self.header = message("PAPER", str(minutes), *WORDS)
        pieces = [text[i:i + 300] for i in range(0, len(text), 300)]
        if len(text) % 300 == 0:
            pieces.append("")
        pieces[-1] += "$#"
        self.pieces = [p.encode("gbk") for p in pieces]
        self.results = {}

    async def serve(self, reader, writer):
        buffer = b""
        next_piece = None
        while True:
            data = await reader.read(65536)
            if not data:
                break
            buffer += data
            while True:
                start = buffer.find(b"#")
                if start < 0:
                    buffer = b""
                    break
                parts = buffer[start + 1:].split(b"#")
                keyword = parts[0].decode("gbk", "replace")
                count = FIELDS.get(keyword)
                if count is None:
                    buffer = buffer[start + 1:]
                    continue
                if len(parts) < count + 2:
                    break  # not all here yet
                fields = [p.decode("gbk", "replace") for p in parts[1:count + 1]]
                buffer = b"#".join(parts[count + 1:])
                if keyword == "LOGIN":
                    writer.write(message("LOGINOK", "10.1", "登录成功", *WORDS[1:]))
                elif keyword == "GETPAPER":
                    writer.write(self.header + self.pieces[0])
                    next_piece = 1
                elif keyword == "CONTINUE":
                    if next_piece is not None and next_piece < len(self.pieces):
                        writer.write(self.pieces[next_piece])
                        next_piece += 1
                elif keyword == "SCORE":
                    self.results[fields[1]] = fields
                elif keyword == "QUIT":
                    writer.close()
                    return
        writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=5000)
    p.add_argument("--paper", required=True)
    p.add_argument("--export", required=True)
    args, _ = p.parse_known_args()
    with open(args.paper, "rb") as f:
        exam = Exam(f.read().decode("gbk"), 10)
    server = await asyncio.start_server(exam.serve, "0.0.0.0", args.port, backlog=10000)
    print("listening", server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    server.close()
    with open(args.export, "wb") as f:
        for r in exam.results.values():
            f.write((",".join(r) + "\r\n").encode("gbk"))


if __name__ == "__main__":
    asyncio.run(main())
