"""Resolves names across the modules, and gives each type its tag, its kind and its C++ class."""

from dataclasses import dataclass, field

from syntax import ModuleError, instantiate

# ASN.1 type: universal tag, asn1::Kind, class
LEAVES = {
    "BOOLEAN": (1, "Boolean", "char"),
    "INTEGER": (2, "Int32", "int"),
    "BIT STRING": (3, "BitString", "OssBitString"),
    "OCTET STRING": (4, "ByteString", "OssString"),
    "NULL": (5, "Null", "char"),
    "OBJECT IDENTIFIER": (6, "ObjectIdentifier", "OssEncOID"),
    "UTF8String": (12, "Utf8String", "OssString"),
    "NumericString": (18, "ByteString", "OssString"),
    "PrintableString": (19, "ByteString", "OssString"),
    "TeletexString": (20, "ByteString", "OssString"),
    "IA5String": (22, "ByteString", "OssString"),
    "UTCTime": (23, "UtcTime", "OssUTCTime"),
    "GeneralizedTime": (24, "GeneralizedTime", "OssGeneralizedTime"),
    "VisibleString": (26, "ByteString", "OssString"),
    "GeneralString": (27, "ByteString", "OssString"),
    "UniversalString": (28, "UniversalString", "OssUniversalString"),
    "BMPString": (30, "BmpString", "OssBMPString"),
    "ANY": (0, "Any", "OssString"),
}
# ASN.1 type: universal tag, asn1::Kind
OTHERS = {
    "ENUMERATED": (10, "Int32"),
    "SEQUENCE": (16, "Sequence"),
    "SEQUENCE OF": (16, "SequenceOf"),
    "SET": (17, "Set"),
    "SET OF": (17, "SetOf"),
    "CHOICE": (0, "Choice"),
}
PLAIN_KINDS = {"Boolean", "Null", "Int32", "UInt16", "UInt32"}


def identifier(name):
    return name.replace("-", "_")


def leaf(node):
    tag, kind, cpp = LEAVES[node.kind]
    if "huge" in node.directives:
        return tag, "HugeInteger", "OssHugeInt"
    if node.kind == "INTEGER" and node.bounds and "signed" not in node.directives:
        short = node.bounds[1] is not None and int(node.bounds[1]) <= 0xFFFF
        return (tag, "UInt16", "unsigned short") if short else (tag, "UInt32", "unsigned int")
    if node.kind == "BIT STRING" and node.names:
        return tag, "NamedBits", cpp
    if "set" in node.directives:
        return tag, "Open", "OssOpen"
    return tag, kind, cpp


@dataclass(eq=False)
class Member:
    """A component or alternative, as its class sees it."""

    name: str
    cpp: str
    kind: str
    component: object
    bit: int = 0

    @property
    def plain(self):
        return self.kind in PLAIN_KINDS

    @property
    def optional_time(self):
        return self.component.optional and self.kind in ("UtcTime", "GeneralizedTime")

    @property
    def mandatory(self):
        return not self.component.optional and self.component.default is None


@dataclass(eq=False)
class Class:
    name: str
    node: object
    members: list = field(default_factory=list)


class Model:
    """Types of the same shape share the class of the one that comes first in `modules`."""

    def __init__(self, modules):
        self.modules = modules
        self.classes = {}  # By name; a class comes after those that it holds by value.
        self.aliases = {module: {} for module in modules}
        self.pdus = {}  # number: (name, node)
        self.names = {}  # node: the name that error texts give it
        self.identifiers = self._merged("identifiers")
        self.values = self._merged("values")
        self.sets = self._merged("sets")
        self._by_name = {module.name: module for module in modules}
        self._class_of = {}
        self._by_shape = {}
        self._instances = {}
        for module in modules:
            for name, node in module.types.items():
                self._name(node, self.class_name(name, node))
        for module in modules:
            for name, node in module.types.items():
                self._define(module, self.class_name(name, node), node)

    @staticmethod
    def class_name(name, node):
        return node.directives.get("class", identifier(name))

    def _merged(self, table):
        entries = [entry for module in self.modules for entry in getattr(module, table).items()]
        if len(dict(entries)) != len(entries):
            raise ModuleError(f"two {table} have the same name")
        return dict(entries)

    def _name(self, node, name):
        self.names[node] = name = node.directives.get("class", name)
        if node.inner:
            self._name(node.inner, name if node.kind == "tagged" else name + "_item")
        for component in node.components:
            self._name(component.type, f"{name}_{identifier(component.name)}")

    def _define(self, module, name, node):
        self._alias(module, name, self.cpp(node))
        if "pdu" in node.directives:
            number = int(node.directives["pdu"])
            if self.pdus.setdefault(number, (name, node))[1] is not node:
                raise ModuleError(f"two types have PDU number {number}")
        self._alias_inner_types(module, node)

    def _alias_inner_types(self, module, node):
        if "alias" in node.directives:
            self._alias(module, node.directives["alias"], self.cpp(node))
        for inner in filter(None, [node.inner] + [each.type for each in node.components]):
            self._alias_inner_types(module, inner)

    def _alias(self, module, name, cpp):
        if name == cpp:
            return
        if name in self.classes or any(name in known for known in self.aliases.values()):
            raise ModuleError(f"two types are called {name}: give one a class directive")
        self.aliases[module][name] = cpp

    def target(self, reference):
        module = self._by_name.get(reference.module.imports.get(reference.name), reference.module)
        if reference.name in module.types:
            return module.types[reference.name]
        if reference.name not in module.templates:
            raise ModuleError(f"{reference.module.stem}.asn: unknown type {reference.name}")
        key = (reference.name, reference.argument)
        if key not in self._instances:
            self._instances[key] = instantiate(module, *key)
            self._name(self._instances[key], identifier(reference.name))
        return self._instances[key]

    def resolved(self, node):
        """Without references."""
        return self.resolved(self.target(node)) if node.kind == "reference" else node

    def base(self, node):
        """Without references and tags."""
        node = self.resolved(node)
        return self.base(node.inner) if node.kind == "tagged" else node

    def tag(self, node):
        """The outermost tag, or 0 for a CHOICE or an ANY."""
        node = self.resolved(node)
        return node.tag or (LEAVES.get(node.kind) or OTHERS[node.kind])[0]

    def is_explicit(self, tagged):
        return tagged.explicit or self.tag(tagged.inner) == 0

    def kind(self, node):
        node = self.base(node)
        return leaf(node)[1] if node.kind in LEAVES else OTHERS[node.kind][1]

    def cpp(self, node):
        node = self.base(node)
        if node.kind in LEAVES:
            return leaf(node)[2]
        if node.inner:
            return f"asn1::List<{self.cpp(node.inner)}>"
        return self.class_of(node).name

    def class_of(self, node):
        if node not in self._class_of:
            # Entered before its members are looked at, since they may lead back to it.
            new = self._class_of[node] = Class(self.names[node], node)
            new.members = self.members(node)
            shape = (node.kind, tuple(node.names.items()), tuple(
                (each.name, each.cpp, each.mandatory, repr(each.component.default))
                for each in new.members))
            shared = self._class_of[node] = self._by_shape.setdefault(shape, new)
            if self.classes.setdefault(shared.name, shared) is not shared:
                raise ModuleError(f"two types are called {new.name}: give one a class directive")
        return self._class_of[node]

    def members(self, node):
        members = [
            Member(self._member_name(each), self.cpp(each.type), self.kind(each.type), each)
            for each in node.components]
        owners = [each for each in members if not each.mandatory and not each.optional_time]
        width = next(bits for bits in (8, 16, 32) if len(owners) <= bits)
        for index, owner in enumerate(owners):
            owner.bit = 1 << (width - 1 - index)
        return members

    @staticmethod
    def _member_name(component):
        node = component.type.inner if component.type.kind == "tagged" else component.type
        return node.directives.get("member", identifier(component.name))
