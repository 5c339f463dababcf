#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets (tests/fuzz), one folder per target.

Each seed is a small input of the kind the target reads: the fuzzers start from them and mutate.
Run from anywhere; the folders are rewritten.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def gbk(text):
    return text.encode("gbk")


SEEDS = {
    # A settings file, then after 0x00 a section, key and value to write (0x01 between them).
    "ini": {
        "system-gbk.ini": gbk("[System]\r\nTitleName=停车场管理\r\nGSName=公司\r\n; note\r\n")
        + b"\0System\1TitleName\1" + gbk("新的名称"),
        "utf8-bom.ini": b"\xef\xbb\xbf[Backup]\nKeep=5\nFailureShown=2026-12-11\n[backup]\nKeep=7\n"
        + b"\0backup\1Keep\0019",
        "odd-lines.ini": b"=no key\n[ spaced ]\n key = value \nno equals\n#comment\n[]\nk=\n",
    },
    # Two bytes (position, length), then GBK text with a bad byte and a lone lead byte.
    "gbk": {
        "chinese.bin": b"\x03\x05" + gbk("张三京A12345"),
        "bad-bytes.bin": b"\x02\x04" + gbk("李四") + b"\x81\x20\xff" + gbk("王五") + b"\x81",
        "utf8.bin": b"\x01\x09" + "车主姓名".encode("utf-8"),
    },
    # The read's result as (n + 100) / 5, then what the read returned.
    "reply": {
        "card-data.bin": bytes([(18 + 100) // 5]) + b"ABCDEF121505091F\r\n",
        "card-number.bin": bytes([(10 + 100) // 5]) + b"ABCDEF12\r\n",
        "loss-token.bin": bytes([(18 + 100) // 5]) + b"0000000000123456\r\n",
        "unloss-token.bin": bytes([(18 + 100) // 5]) + b"0000000000FF1234\r\n",
        "status-joined.bin": bytes([(12 + 100) // 5]) + b"0500\r\n0600\r\n",
        "no-end.bin": bytes([(4 + 100) // 5]) + b"0500",
    },
    # The codec (first byte % 4: hex text, add, multiply, hex to decimal), then its text.
    "codec": {
        "frame.bin": b"\x00" + b"FF FF 0A 01 1505091F",
        "add.bin": b"\x01" + b"0005,00099",
        "multiply.bin": b"\x02" + b"16,255",
        "hex.bin": b"\x03" + b"1F",
        "chinese.bin": b"\x80" + "卡A1B2".encode("utf-8"),
    },
    "backup-name": {
        "login.bin": b"\x1a\x0b\x0a\x09\x37\x00\x00\x00\x00\x01Data-20261211-095500-login.mdb",
        "restore.bin": b"Data-20261211-095500-restore-2.mdb",
        "compact.bin": b"Data-20000101-000000-compact-17.mdb",
        "staged.bin": b"Data-20261211-095500-login.mdb.Ab12Cd",
    },
    # Columns (first byte % 12 + 1; high bit: the cells as the table's own bytes), then names
    # and cells separated by 0x01; 0x02 k repeats the rest of a cell 8·k times.
    "xls": {
        "archive.bin": b"\x03" + "车辆编号\1卡片内码\1车主姓名\0011001\00112E45678\1张三\1".encode("utf-8")
        + b"1002\1\1" + "李四".encode("utf-8"),
        "long.bin": b"\x02a\1b\1\2\x40" + "长文本".encode("utf-8") + b"\1\2\x30xyz",
        "raw-bytes.bin": b"\x81name\1\xff\xfe\x80\1\xe4\xb8\1ok",
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
