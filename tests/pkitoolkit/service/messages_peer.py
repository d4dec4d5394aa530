"""The login and list messages in hand-written pyasn1 types. Items are hexadecimal, "-" empty.

    messages_peer.py login|list ITEM...    writes the DER of those items to standard output
"""

import sys

from pyasn1.codec.der import encoder
from pyasn1.type import namedtype, univ

LOGIN_FIELDS = ["tid", "random", "ssn", "reservedData"]


class Items(univ.SequenceOf):
    componentType = univ.OctetString()


class LoginData(univ.Sequence):
    componentType = namedtype.NamedTypes(
        *(namedtype.NamedType(name, univ.OctetString()) for name in LOGIN_FIELDS),
        namedtype.OptionalNamedType("extData", Items()))


def list_of(items):
    message = Items().clear()
    message.extend(items)
    return message


def login_of(items):
    message = LoginData()
    for name, item in zip(LOGIN_FIELDS, items):
        message[name] = item
    if extra := items[len(LOGIN_FIELDS):]:
        message["extData"] = list_of(extra)
    return message


def main(kind, *words):
    items = [bytes.fromhex(word.strip("-")) for word in words]
    sys.stdout.buffer.write(encoder.encode({"login": login_of, "list": list_of}[kind](items)))


if __name__ == "__main__":
    main(*sys.argv[1:])
