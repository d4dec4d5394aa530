"""Encodes in DER the values that the modules write out: identifiers and DEFAULT values."""

from syntax import ModuleError

CONSTRUCTED = 0x20


def arcs(model, name):
    return [number for arc in model.identifiers[name][0]
            for number in ([int(arc)] if arc.isdigit() else arcs(model, arc))]


def identifier_contents(model, name):
    first, second, *rest = arcs(model, name)
    return b"".join(base128(arc) for arc in [first * 40 + second] + rest)


def base128(number, flag=0):
    return (base128(number >> 7, 0x80) if number >= 0x80 else b"") + bytes([number & 0x7F | flag])


def plain_value(model, node, value):
    """The number that a BOOLEAN or INTEGER value stands for."""
    return int({"FALSE": 0, "TRUE": 1, **model.base(node).names}.get(value, value))


def element(tag, contents):
    if len(contents) >= 0x80:
        raise ModuleError("a DEFAULT value is too long")
    return bytes([tag, len(contents)]) + contents


def encode(model, node, value):
    node = model.resolved(node)
    if isinstance(value, str):
        value = model.values.get(value, value)
    if node.kind == "ANY":
        return encode(model, value.type, value.value)
    if node.kind == "tagged":
        inner = encode(model, node.inner, value)
        if model.is_explicit(node):
            return element(node.tag | CONSTRUCTED, inner)
        return bytes([node.tag | inner[0] & CONSTRUCTED]) + inner[1:]
    if node.kind == "SEQUENCE":
        return element(model.tag(node) | CONSTRUCTED, b"".join(
            encode(model, each.type, value[each.name])
            for each in node.components if each.name in value))
    return element(model.tag(node), leaf_contents(model, node, value))


def leaf_contents(model, node, value):
    if node.kind == "NULL":
        return b""
    if node.kind == "BOOLEAN":
        return b"\xff" if plain_value(model, node, value) else b"\0"
    if node.kind == "INTEGER":
        number = plain_value(model, node, value)
        return number.to_bytes(number.bit_length() // 8 + 1, "big")
    if node.kind == "OCTET STRING":
        return bytes.fromhex(value[1:-2])
    if node.kind == "OBJECT IDENTIFIER":
        return identifier_contents(model, value)
    raise ModuleError(f"values of {node.kind} are not supported")
