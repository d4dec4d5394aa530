"""A practice storage card: two applications of record files behind one PIN (ISO/IEC 7816-4).

`Card.process` answers one command APDU. `practice.card_reader` puts the card into a reader.
"""

ATR = bytes.fromhex("3b021450")  # Direct convention, T=0 only.
DEFAULT_PIN = "12345678"
PIN_TRIES = 3
SERIAL_NUMBER = bytes.fromhex("0123456789abcdef")
ISSUER_NUMBER = bytes.fromhex("410001")

RECORD_SIZE = 52
RECORD_TAG = 0x70
FILE_SIZES = {1: 52, 2: 12, 3: 1560, 4: 2080, 5: 42}
MARKER_FILE = 6
MARKER_RECORD = bytes.fromhex("700400000001")

FILE_IDS = {"sign": bytes.fromhex("f300"), "km": bytes.fromhex("f400")}
AIDS = {"sign": bytes.fromhex("d4106509900030"), "km": bytes.fromhex("d4106509900040")}

OK = 0x9000
MORE_DATA = 0x6100
WRONG_PIN = 0x63C0
WRONG_LENGTH = 0x6700
NOT_VERIFIED = 0x6982
PIN_BLOCKED = 0x6983
NOTHING_SELECTED = 0x6986
FILE_NOT_FOUND = 0x6A82
RECORD_NOT_FOUND = 0x6A83
FILE_FULL = 0x6A84
WRONG_PARAMETERS = 0x6A86
DATA_NOT_FOUND = 0x6A88
WRONG_LE = 0x6C00
UNKNOWN_INSTRUCTION = 0x6D00

WRITE_INSTRUCTIONS = (0xDC, 0xE2)


class Refusal(Exception):
    """Ends a command with a status word."""

    def __init__(self, status):
        super().__init__(f"{status:04X}")
        self.status = status


class RecordFile:
    """Records of 52 bytes; the last one is shorter when the size leaves a remainder."""

    def __init__(self, size, formatted=True):
        full, rest = divmod(size, RECORD_SIZE)
        self.sizes = [RECORD_SIZE] * full + ([rest] if rest else [])
        blank = [bytes([RECORD_TAG, n - 2]) + bytes(n - 2) for n in self.sizes]
        self.records = blank if formatted else []

    def read(self, number):
        if not 1 <= number <= len(self.records):
            raise Refusal(RECORD_NOT_FOUND)
        return self.records[number - 1]

    def update(self, number, data):
        if len(data) != len(self.read(number)):
            raise Refusal(WRONG_LENGTH)
        self.records[number - 1] = data

    def append(self, data):
        if len(self.records) == len(self.sizes):
            raise Refusal(FILE_FULL)
        if len(data) != self.sizes[len(self.records)]:
            raise Refusal(WRONG_LENGTH)
        self.records.append(data)


class Card:
    """A new card with empty files.

    marker: it has the format marker, so a key keeps its identity-check random inside.
    unformatted: its files hold no records yet, so they must be appended.
    aid_only: its applications cannot be selected by file identifier.
    e_map: its key-management application answers to E4 00 alone.
    """

    def __init__(self, marker=False, unformatted=False, aid_only=False, e_map=False):
        self.pin = DEFAULT_PIN.encode()
        self.tries = PIN_TRIES
        self.files = {
            name: {sfi: RecordFile(size, not unformatted) for sfi, size in FILE_SIZES.items()}
            for name in FILE_IDS
        }
        if marker:
            self.files["sign"][MARKER_FILE] = RecordFile(len(MARKER_RECORD))
            self.files["sign"][MARKER_FILE].update(1, MARKER_RECORD)
        self.names = {(0x04, aid): name for name, aid in AIDS.items()}
        if not aid_only:
            self.names.update({(0x00, file_id): name for name, file_id in FILE_IDS.items()})
        if e_map:
            self.names = {key: name for key, name in self.names.items() if name != "km"}
            self.names[0x00, bytes.fromhex("e400")] = "km"
        self.reset()

    def reset(self):
        self.application = None
        self.selected_by_aid = False
        self.verified = False

    def process(self, apdu):
        """Returns the response to a command, status word included."""
        handlers = {
            (0x00, 0xA4): self._select,
            (0x00, 0x20): self._verify,
            (0x90, 0x24): self._change_pin,
            (0x00, 0xB2): self._read_record,
            (0x00, 0xDC): self._update_record,
            (0x00, 0xE2): self._append_record,
            (0x00, 0xCA): self._get_data,
        }
        try:
            if len(apdu) < 5 or len(apdu) not in (5, 5 + apdu[4]):
                raise Refusal(WRONG_LENGTH)
            if (apdu[0], apdu[1]) not in handlers:
                raise Refusal(UNKNOWN_INSTRUCTION)
            data = handlers[apdu[0], apdu[1]](apdu[2], apdu[3], apdu[4], apdu[5:])
            return (data or b"") + OK.to_bytes(2, "big")
        except Refusal as refusal:
            return refusal.status.to_bytes(2, "big")

    def _select(self, p1, _p2, _length, name):
        if (p1, name) not in self.names:
            raise Refusal(FILE_NOT_FOUND)
        self.application = self.names[p1, name]
        self.selected_by_aid = p1 == 0x04
        self.verified = False
        if self.selected_by_aid:
            # As T=0 cards do, offer control information that the reader need not fetch.
            raise Refusal(MORE_DATA | len(name) + 4)

    def _verify(self, _p1, _p2, _length, pin):
        if len(pin) != 8:
            raise Refusal(WRONG_LENGTH)
        if self.tries == 0:
            raise Refusal(PIN_BLOCKED)
        self.verified = pin == self.pin.ljust(8, b"\0")
        self.tries = PIN_TRIES if self.verified else self.tries - 1
        if not self.verified:
            raise Refusal(WRONG_PIN | self.tries)

    def _change_pin(self, _p1, _p2, _length, pin):
        if not self.verified:
            raise Refusal(NOT_VERIFIED)
        if len(pin) != 8:
            raise Refusal(WRONG_LENGTH)
        self.pin = pin

    def _file(self, p2, mode):
        if self.application is None:
            raise Refusal(NOTHING_SELECTED)
        if p2 & 0x07 != mode:
            raise Refusal(WRONG_PARAMETERS)
        if p2 >> 3 not in self.files[self.application]:
            raise Refusal(FILE_NOT_FOUND)
        if not self.verified:
            raise Refusal(NOT_VERIFIED)
        return self.files[self.application][p2 >> 3]

    def _read_record(self, number, p2, length, _data):
        record = self._file(p2, 0x04).read(number)
        if length != len(record):
            raise Refusal(WRONG_LE | len(record))
        return record

    def _update_record(self, number, p2, _length, data):
        self._file(p2, 0x04).update(number, data)

    def _append_record(self, p1, p2, _length, data):
        if p1 != 0:
            raise Refusal(WRONG_PARAMETERS)
        self._file(p2, 0x00).append(data)

    def _get_data(self, p1, p2, _length, _data):
        if (p1, p2) == (0x01, 0x21):
            return ISSUER_NUMBER
        if (p1, p2) == (0x01, 0x11 if self.selected_by_aid else 0x05):
            return SERIAL_NUMBER
        raise Refusal(DATA_NOT_FOUND)
