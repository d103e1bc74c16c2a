#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small VNC client for the tests of a program running on Qt's vnc platform.

Connects without a password (RFB 3.3, 3.7 or 3.8), waits until the screen shows more than one
colour, then clicks at points of the screen and saves it as PPM pictures, in the order the
options come. It needs nothing but Python, so the test runs where no VNC viewer is installed.

usage: vncclient.py PORT [--click X,Y | --pause SECONDS | --snapshot FILE.ppm ...]
                     [--timeout SECONDS]
"""
import argparse
import socket
import struct
import sys
import time


def recv_exact(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            raise ConnectionError("the server closed the connection")
        data += chunk
    return data


def connect(port, deadline):
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def handshake(sock):
    server_version = recv_exact(sock, 12)
    if not server_version.startswith(b"RFB 003."):
        raise ConnectionError(f"not a VNC server: {server_version!r}")
    minor = min(int(server_version[8:11]), 8)
    sock.sendall(b"RFB 003.%03d\n" % minor)
    if minor < 7:
        (security,) = struct.unpack(">I", recv_exact(sock, 4))
        if security != 1:
            raise ConnectionError(f"the server asks for security type {security}, not none")
    else:
        count = recv_exact(sock, 1)[0]
        if count == 0:
            raise ConnectionError("the server refused the connection")
        if 1 not in recv_exact(sock, count):
            raise ConnectionError("the server wants a password")
        sock.sendall(b"\x01")
        if minor >= 8 and struct.unpack(">I", recv_exact(sock, 4))[0] != 0:
            raise ConnectionError("the server refused the connection")
    sock.sendall(b"\x01")  # shared: other viewers may stay
    width, height = struct.unpack(">HH", recv_exact(sock, 4))
    recv_exact(sock, 16)  # the server's pixel format; the one below replaces it
    (name_length,) = struct.unpack(">I", recv_exact(sock, 4))
    recv_exact(sock, name_length)
    # 32 bits per pixel, little endian, true colour, red, green and blue in bytes 2, 1 and 0.
    sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw encoding only
    return width, height


def read_screen(sock, width, height):
    """Asks for the whole screen and returns it as RGB bytes."""
    sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))
    pixels = bytearray(width * height * 3)
    while True:
        message = recv_exact(sock, 1)[0]
        if message == 0:
            break
        if message == 2:  # bell
            continue
        if message == 3:  # cut text
            recv_exact(sock, 3)
            recv_exact(sock, struct.unpack(">I", recv_exact(sock, 4))[0])
            continue
        raise ConnectionError(f"unexpected server message {message}")
    recv_exact(sock, 1)
    (rectangles,) = struct.unpack(">H", recv_exact(sock, 2))
    for _ in range(rectangles):
        x, y, w, h, encoding = struct.unpack(">HHHHi", recv_exact(sock, 12))
        if encoding != 0:
            raise ConnectionError(f"the server sent encoding {encoding}, not raw")
        data = recv_exact(sock, w * h * 4)
        for row in range(h):
            for column in range(w):
                b, g, r = data[(row * w + column) * 4:(row * w + column) * 4 + 3]
                offset = ((y + row) * width + x + column) * 3
                pixels[offset:offset + 3] = bytes((r, g, b))
    return bytes(pixels)


def click(sock, x, y):
    for buttons in (0, 1, 0):  # move there, press, release the left button
        sock.sendall(struct.pack(">BBHH", 5, buttons, x, y))
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("port", type=int)
    parser.add_argument("--click", dest="actions", action="append", metavar="X,Y",
                        type=lambda point: ("click", point), help="click the left button there")
    parser.add_argument("--pause", dest="actions", action="append", metavar="SECONDS",
                        type=lambda seconds: ("pause", float(seconds)),
                        help="wait, for the program to finish what it shows")
    parser.add_argument("--snapshot", dest="actions", action="append", metavar="FILE",
                        type=lambda path: ("snapshot", path), help="save the screen as PPM")
    parser.add_argument("--timeout", type=float, default=30)
    args = parser.parse_args()

    deadline = time.monotonic() + args.timeout
    sock = connect(args.port, deadline)
    sock.settimeout(max(1.0, deadline - time.monotonic()))
    width, height = handshake(sock)
    while True:
        screen = read_screen(sock, width, height)
        if len(set(screen[i:i + 3] for i in range(0, len(screen), 3))) > 1:
            break
        if time.monotonic() > deadline:
            sys.exit("the screen stayed one colour: nothing was drawn")
        time.sleep(0.2)
    print(f"vnc screen {width}x{height}")
    for action, value in args.actions or []:
        if action == "click":
            x, y = (int(number) for number in value.split(","))
            click(sock, x, y)
        elif action == "pause":
            time.sleep(value)
        else:
            time.sleep(0.3)  # let the last click's repaint reach the server
            with open(value, "wb") as picture:
                picture.write(b"P6\n%d %d\n255\n" % (width, height)
                              + read_screen(sock, width, height))
            print(f"saved {value}")


if __name__ == "__main__":
    main()
