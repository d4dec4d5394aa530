"""Parses the subset of ASN.1 (X.680) that the modules use. README.md lists the directives."""

import re
from dataclasses import dataclass, field

TOKEN = re.compile(r"--<|>--|--.*|::=|\.\.\.?|'[0-9A-F]*'H|[A-Za-z_](?:-?\w)*|\d+|\S")
TWO_WORDS = {"OBJECT", "OCTET", "BIT"}
BUILT_IN = {
    "BOOLEAN", "INTEGER", "BIT STRING", "OCTET STRING", "NULL", "OBJECT IDENTIFIER", "ENUMERATED",
    "UTF8String", "NumericString", "PrintableString", "TeletexString", "IA5String", "UTCTime",
    "GeneralizedTime", "VisibleString", "GeneralString", "UniversalString", "BMPString", "ANY",
}
DIRECTIVES = {"pdu", "class", "alias", "set", "huge", "signed", "member", "export"}
TAG_APPLICATION = 0x40
TAG_CONTEXT = 0x80
LAST_SHORT_TAG = 30


class ModuleError(Exception):
    pass


@dataclass(eq=False)
class Type:
    """A built-in or constructed type, or of kind "tagged" or "reference"."""

    kind: str
    module: "Module"
    directives: dict
    name: str = ""  # The type referred to, or the component that an ANY is defined by.
    argument: str = ""
    inner: "Type" = None
    tag: int = 0
    explicit: bool = False
    components: list = field(default_factory=list)
    names: dict = field(default_factory=dict)
    bounds: tuple = None  # An upper bound of None is MAX.


@dataclass
class Component:
    name: str
    type: Type
    optional: bool = False
    default: object = None


@dataclass
class TypedValue:
    """The value of an open type."""

    type: Type
    value: object


@dataclass(eq=False)
class Module:
    stem: str
    name: str = ""
    explicit: bool = True
    imports: dict = field(default_factory=dict)
    types: dict = field(default_factory=dict)
    templates: dict = field(default_factory=dict)  # name: (parameter, tokens)
    identifiers: dict = field(default_factory=dict)  # name: (arcs, directives)
    values: dict = field(default_factory=dict)
    sets: dict = field(default_factory=dict)  # name: [(type, identifier)]


def parse_module(path):
    tokens = [token for token in TOKEN.findall(path.read_text(encoding="utf-8"))
              if token == "--<" or not token.startswith("--")]
    module = Module(path.stem)
    Parser(module, tokens).definitions()
    return module


def instantiate(module, template, argument):
    parameter, tokens = module.templates[template]
    return Parser(module, [argument if token == parameter else token for token in tokens]).type()


class Parser:
    def __init__(self, module, tokens):
        self.module = module
        self.tokens = tokens
        self.position = 0

    def peek(self, ahead=0):
        index = self.position + ahead
        return self.tokens[index] if index < len(self.tokens) else ""

    def fail(self, problem):
        nearby = " ".join(self.tokens[max(self.position - 6, 0):self.position + 3])
        raise ModuleError(f"{self.module.stem}.asn: {problem} near: {nearby}")

    def take(self):
        if not self.peek():
            self.fail("unexpected end")
        self.position += 1
        return self.peek(-1)

    def accept(self, *tokens):
        found = all(self.peek(i) == token for i, token in enumerate(tokens))
        self.position += len(tokens) if found else 0
        return found

    def expect(self, *tokens):
        if not self.accept(*tokens):
            self.fail("expected " + " ".join(tokens))

    def items(self, parse_item, end="}", separator=","):
        parsed = [parse_item()]
        while self.accept(separator):
            parsed.append(parse_item())
        self.expect(end)
        return parsed

    def definitions(self):
        self.module.name = self.take()
        self.expect("DEFINITIONS")
        self.module.explicit = not self.accept("IMPLICIT", "TAGS")
        self.accept("EXPLICIT", "TAGS")
        self.expect("::=", "BEGIN")
        if self.accept("IMPORTS"):
            while not self.accept(";"):
                names = self.items(self.take, end="FROM")
                self.module.imports.update(dict.fromkeys(names, self.take()))
        while not self.accept("END"):
            self.assignment(self.take())

    def assignment(self, name):
        if self.accept("::="):
            self.module.types[name] = self.type()
        elif self.accept("TYPE-IDENTIFIER", "::=", "{"):
            empty = self.accept("...", "}")
            self.module.sets[name] = [] if empty else self.items(self.set_member, separator="|")
        elif self.accept("OBJECT", "IDENTIFIER", "::="):
            directives = self.directives()
            self.expect("{")
            self.module.identifiers[name] = (list(iter(self.take, "}")), directives)
        elif self.accept("{"):
            self.template(name)
        else:
            self.type()
            self.expect("::=")
            self.module.values[name] = self.value()

    def template(self, name):
        self.take()
        self.expect(":")
        parameter = self.take()
        self.expect("}", "::=")
        start = self.position
        self.type()
        self.module.templates[name] = (parameter, self.tokens[start:self.position])

    def set_member(self):
        self.expect("{")
        member = self.type()
        self.expect("IDENTIFIED", "BY")
        identifier = self.take()
        self.expect("}")
        return member, identifier

    def directives(self):
        return dict(self.items(self.directive, end=">--")) if self.accept("--<") else {}

    def directive(self):
        if self.peek() not in DIRECTIVES:
            self.fail("unknown directive")
        return self.take(), True if self.peek() in (",", ">--") else self.take()

    def type(self):
        directives = self.directives()
        node = Type(self.take(), self.module, directives)
        if node.kind in TWO_WORDS:
            node.kind += " " + self.take()
        if node.kind == "[":
            self.tagged(node)
        elif node.kind in ("SEQUENCE", "SET", "CHOICE"):
            self.constructed(node)
        elif node.kind in BUILT_IN:
            self.built_in(node)
        else:
            node.kind, node.name = "reference", node.kind
            if self.accept("{"):
                node.argument, = self.items(self.take)
        return node

    def tagged(self, node):
        node.kind = "tagged"
        tag_class = TAG_APPLICATION if self.accept("APPLICATION") else TAG_CONTEXT
        number = int(self.take())
        if number > LAST_SHORT_TAG:
            self.fail("tag number too large")
        node.tag = tag_class | number
        self.expect("]")
        node.explicit = not self.accept("IMPLICIT") and (
            self.accept("EXPLICIT") or self.module.explicit)
        node.inner = self.type()

    def constructed(self, node):
        if self.accept("{"):
            node.components = self.items(self.component)
            return
        if self.accept("SIZE"):
            node.bounds = self.bounds()
        self.expect("OF")
        node.kind += " OF"
        node.inner = self.type()

    def component(self):
        component = Component(self.take(), self.type())
        component.optional = self.accept("OPTIONAL")
        if self.accept("DEFAULT"):
            component.default = self.value()
        return component

    def built_in(self, node):
        if self.accept("DEFINED", "BY"):
            node.name = self.take()
        if self.accept("{"):
            node.names = dict(self.items(self.named_number))
        if self.accept("(", "SIZE"):
            node.bounds = self.bounds()
            self.expect(")")
        elif self.peek() == "(":
            node.bounds = self.bounds()

    def named_number(self):
        name = self.take()
        self.expect("(")
        number, = self.items(self.take, end=")")
        return name, int(number)

    def bounds(self):
        self.expect("(")
        limits = self.items(self.take, end=")", separator="..")
        return limits[0], None if limits[-1] == "MAX" else limits[-1]

    def value(self):
        """A token, a dictionary of components, or a TypedValue."""
        if self.accept("{"):
            return dict(self.items(lambda: (self.take(), self.value())))
        if self.peek(1) == ":":
            value_type = self.type()
            self.expect(":")
            return TypedValue(value_type, self.value())
        return self.take()
