"""A private pcscd with the practice card in its virtual reader.

    python3 -m practice.card_reader FOLDER [no_reader]

Clients reach it with PCSCLITE_CSOCK_NAME=FOLDER/pcscd.comm. With "no_reader" the service runs
without any reader, and no card is served. The service runs in mount and
network namespaces of its own, so it disturbs neither the machine's pcscd nor another copy.
It prints "ready", then answers each line of standard input with one line, until the input ends:

    new [marker] [unformatted] [aid_only] [e_map]   swap in a new card (see practice.card.Card)
    remove, insert                                  take the card out, put it back
    pull_after N                                    pull the card at the write after the next N
    fail_after N STATUS                             refuse that write with a hexadecimal status
    tries                                           the PIN tries left
    records sign|km SFI                             the file's records, hexadecimal
    commands                                        the command APDUs received since the last
                                                    "commands" or "new", hexadecimal
    set_records sign|km SFI [RECORD...]             replace them
"""

import ctypes
import fcntl
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

from practice.card import ATR, WRITE_INSTRUCTIONS, Card

READER_NAME = b"Practice Reader 00 00"
PORT = 35963
READER_CONFIGURATION = f"""FRIENDLYNAME "Practice Reader"
DEVICENAME /dev/null:{PORT:#x}
LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so
CHANNELID {PORT:#x}
"""
GET_ATR = b"\x04"
PATIENCE_SECONDS = 60

SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
PR_SET_PDEATHSIG = 1
SCARD_STATE_EMPTY = 0x10
SCARD_STATE_PRESENT = 0x20


class ReaderState(ctypes.Structure):
    _fields_ = [
        ("reader", ctypes.c_char_p),
        ("user_data", ctypes.c_void_p),
        ("current_state", ctypes.c_ulong),
        ("event_state", ctypes.c_ulong),
        ("atr_length", ctypes.c_ulong),
        ("atr", ctypes.c_ubyte * 33),
    ]


def reader_state():
    """The reader's state bits as clients see them; 0 while the service is not up."""
    pcsc = ctypes.CDLL("libpcsclite.so.1")
    context, zero = ctypes.c_long(), ctypes.c_ulong(0)
    if pcsc.SCardEstablishContext(zero, None, None, ctypes.byref(context)) != 0:
        return 0
    state = ReaderState(reader=READER_NAME)
    pcsc.SCardGetStatusChange(context, zero, ctypes.byref(state), ctypes.c_ulong(1))
    pcsc.SCardReleaseContext(context)
    return state.event_state


def wait_for(state):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while not reader_state() & state:
        if time.monotonic() > deadline:
            raise TimeoutError("the reader did not reach the expected state")
        time.sleep(0.02)


class Slot:
    """Connects a card to the virtual reader's socket. Its public methods are the commands."""

    def __init__(self):
        self.card = Card()
        self.connection = None
        self.writes_before_fault = None
        self.fault_status = None
        self.received = []

    def new(self, *traits):
        self.card = Card(**dict.fromkeys(traits, True))
        self.writes_before_fault = None
        self.received = []
        self.insert()

    def insert(self):
        if self.connection is None:
            wait_for(SCARD_STATE_EMPTY)
            self.card.reset()
            self.connection = socket.create_connection(("127.0.0.1", PORT))
            threading.Thread(target=self._serve, args=(self.connection,), daemon=True).start()
            wait_for(SCARD_STATE_PRESENT)

    def remove(self):
        self._disconnect()
        wait_for(SCARD_STATE_EMPTY)

    def pull_after(self, writes):
        self.writes_before_fault, self.fault_status = int(writes), None

    def fail_after(self, writes, status):
        self.writes_before_fault, self.fault_status = int(writes), bytes.fromhex(status)

    def tries(self):
        return str(self.card.tries)

    def commands(self):
        received, self.received = self.received, []
        return " ".join(command.hex() for command in received)

    def records(self, application, sfi):
        return " ".join(record.hex() for record in self.card.files[application][int(sfi)].records)

    def set_records(self, application, sfi, *records):
        self.card.files[application][int(sfi)].records = [bytes.fromhex(r) for r in records]

    def _disconnect(self):
        connection, self.connection = self.connection, None
        if connection is not None:
            connection.shutdown(socket.SHUT_RDWR)

    def _serve(self, connection):
        with connection:
            while message := self._receive(connection):
                response = self._answer(message)
                if response:
                    connection.sendall(struct.pack(">H", len(response)) + response)

    @staticmethod
    def _receive(connection):
        # The reader sends length and body apart; a delayed ACK would cost 40 ms a command.
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        try:
            length = int.from_bytes(connection.recv(2, socket.MSG_WAITALL), "big")
            return connection.recv(length, socket.MSG_WAITALL)
        except ConnectionError:
            return b""

    def _answer(self, message):
        if message == GET_ATR:
            return ATR
        if len(message) == 1:  # Power off, power on or reset.
            return self.card.reset()
        self.received.append(message)
        if message[1] in WRITE_INSTRUCTIONS and self.writes_before_fault is not None:
            if self.writes_before_fault == 0:
                self.writes_before_fault = None
                return self.fault_status or self._disconnect()
            self.writes_before_fault -= 1
        return self.card.process(message)


def service_is_up():
    pcsc = ctypes.CDLL("libpcsclite.so.1")
    context = ctypes.c_long()
    if pcsc.SCardEstablishContext(ctypes.c_ulong(0), None, None, ctypes.byref(context)) != 0:
        return False
    pcsc.SCardReleaseContext(context)
    return True


def wait_for_service():
    deadline = time.monotonic() + PATIENCE_SECONDS
    while not service_is_up():
        if time.monotonic() > deadline:
            raise TimeoutError("the service did not start")
        time.sleep(0.02)


def without_polkit():
    """pcscd built with polkit asks it about every client, and a machine may run no polkit."""
    usage = subprocess.run(["/usr/sbin/pcscd", "--help"], capture_output=True, text=True).stdout
    return ["--disable-polkit"] if "--disable-polkit" in usage else []


def start_service(folder, with_reader=True):
    """Starts pcscd with its fixed socket folder mapped to `folder`; it dies with this process."""
    with socket.socket() as control:
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sH22x", b"lo", IFF_UP))
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    os.symlink(folder, "/run/pcscd")
    configuration = Path("/run/readers")
    configuration.mkdir()
    if with_reader:
        (configuration / "practice").write_text(READER_CONFIGURATION)
    return subprocess.Popen(
        ["/usr/sbin/pcscd", "--foreground", "--critical", "--config", configuration,
         *without_polkit()],
        stdin=subprocess.DEVNULL,
        stdout=sys.stderr,
        preexec_fn=lambda: ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL),
    )


def serve(folder, with_reader):
    os.environ.pop("PCSCLITE_CSOCK_NAME", None)
    service = start_service(folder, with_reader)
    try:
        slot = Slot()
        if with_reader:
            slot.insert()
        else:
            wait_for_service()
        print("ready", flush=True)
        for line in sys.stdin:
            command, *arguments = line.split()
            print(getattr(slot, command)(*arguments) or "", flush=True)
    finally:
        service.kill()
        service.wait()
        for name in ("pcscd.comm", "pcscd.pid"):
            (folder / name).unlink(missing_ok=True)


def main(arguments):
    if arguments[:1] != ["--isolated"]:
        unshare = ["unshare", "--map-root-user", "--mount", "--net"]
        module = [sys.executable, "-m", "practice.card_reader"]
        os.execvp(unshare[0], [*unshare, *module, "--isolated", *arguments])
    if len(arguments) not in (2, 3) or arguments[2:] not in ([], ["no_reader"]):
        sys.exit(__doc__)
    serve(Path(arguments[1]).resolve(), with_reader=len(arguments) == 2)


if __name__ == "__main__":
    main(sys.argv[1:])
