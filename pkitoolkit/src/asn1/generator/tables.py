"""Writes the descriptors of runtime/descriptor.h for every type that a PDU reaches."""

import values
from syntax import ModuleError


def literal(data):
    return '{"' + "".join(f"\\x{byte:02x}" for byte in data) + f'", {len(data)}}}'


def initializer(entries):
    return "{" + ", ".join(f".{key} = {value}" for key, value in entries.items() if value) + "}"


class Tables:
    def __init__(self, model):
        self.model = model
        self.types = []
        self.fields = []
        self._indices = {}
        self._field_spans = {}
        self._sets = {}

    def reference(self, node):
        node = self.model.resolved(node)
        if node not in self._indices:
            # Numbered before it is described, since it may lead back to itself.
            index = self._indices[node] = len(self.types)
            self.types.append(None)
            self.types[index] = initializer(self.describe(node))
        return f"&Tables::types[{self._indices[node]}]"

    def describe(self, node):
        model = self.model
        if node.kind == "tagged" and not model.is_explicit(node):
            return {**self.describe(model.resolved(node.inner)), "tag": hex(node.tag)}
        cpp = model.cpp(node)
        minimum, maximum = node.bounds or (None, None)
        return {
            "name": f'"{model.names[node]}"',
            "kind": "Kind::" + ("Explicit" if node.kind == "tagged" else model.kind(node)),
            "tag": hex(model.tag(node)),
            "ops": f"&kValueOps<{cpp}>",
            "min": minimum,
            "max": maximum,
            "fields": node.components and self.field_span(node),
            "inner": node.inner and self.reference(node.inner),
            "list": node.kind.endswith(" OF") and f"&kListOps<{cpp}>",
            "objectSet": "set" in node.directives and self.object_set(node.directives["set"]),
        }

    def field_span(self, node):
        tags = [self.model.tag(each.type) for each in node.components]
        if node.kind == "SET" and tags != sorted(tags):
            raise ModuleError(f"{self.model.names[node]} must list its components in tag order")
        if node not in self._field_spans:
            described = [self.field(node, each) for each in self.model.members(node)]
            self._field_spans[node] = f"{{&Tables::fields[{len(self.fields)}], {len(described)}}}"
            self.fields += described
        return self._field_spans[node]

    def field(self, node, member):
        component = member.component
        presence = "OptionalTime" if member.optional_time else "Optional"
        return initializer({
            "name": f'"{component.name}"',
            "type": self.reference(component.type),
            "offset": node.kind != "CHOICE" and f"offsetof({self.model.cpp(node)}, {member.name}_)",
            "presence": not member.mandatory and f"Presence::{presence}",
            "bit": member.bit and hex(member.bit),
            "defaultEncoding": component.default and self.default_encoding(component),
            "isKey": any(key(each.type) == component.name for each in node.components) and "true",
        })

    def default_encoding(self, component):
        return literal(values.encode(self.model, component.type, component.default))

    def object_set(self, name):
        if not self.model.sets[name]:
            return None
        return self._sets.setdefault(name, f"kObjectSet{len(self._sets)}")

    def set_definitions(self):
        for name, variable in self._sets.items():
            yield f"constexpr SetMember {variable}[] = {{  // {name}"
            for member, oid in self.model.sets[name]:
                pdu = self.model.target(member).directives["pdu"]
                yield f"    {{{literal(values.identifier_contents(self.model, oid))}, {pdu}}},"
            yield "};"

    def default_definitions(self):
        for cls in self.model.classes.values():
            for each in cls.members:
                if each.component.default is not None and not each.plain:
                    yield (f"const {each.cpp} {cls.name}::default_{each.name} = "
                           f"asn1::decodeDefault<{each.cpp}>("
                           f"*{self.reference(each.component.type).replace('&', '&asn1::')}, "
                           f"{self.default_encoding(each.component)});")

    def lines(self):
        last = max(self.model.pdus)
        pdus = [self.reference(self.model.pdus[number][1]) if number in self.model.pdus
                else "nullptr" for number in range(last + 1)]
        defaults = list(self.default_definitions())
        return [
            "namespace asn1 {", "", "using namespace QMPKI;", "",
            "struct Tables {",
            f"    static const Type types[{len(self.types)}];",
            f"    static const Field fields[{len(self.fields)}];",
            "};", "",
            *self.set_definitions(), "",
            "constinit const Type Tables::types[] = {",
            *(f"    {each}," for each in self.types), "};", "",
            "constinit const Field Tables::fields[] = {",
            *(f"    {each}," for each in self.fields), "};", "",
            "constexpr const Type* kPdus[] = {", *(f"    {each}," for each in pdus), "};", "",
            f"const uint16_t kLastPdu = {last};", "",
            "const Type* findPdu(uint16_t number) {",
            "    return number <= kLastPdu ? kPdus[number] : nullptr;",
            "}", "",
            "}  // namespace asn1", "",
            "namespace QMPKI {", "", *defaults, "", "}  // namespace QMPKI"]


def key(node):
    """The name of the component that selects the type of the open values in `node`."""
    if node.inner:
        return key(node.inner)
    return node.name if "set" in node.directives else None
