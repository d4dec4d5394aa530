"""Writes the declaration and the out-of-line members of each class, as lists of lines."""

from model import identifier
from values import plain_value

KEYWORDS = {"register", "delete"}


def constant(name):
    return identifier(name) + ("_" if name in KEYWORDS else "")


def indented(lines):
    return ["    " + line if line else "" for line in lines]


def declare(model, cls):
    if cls.node.kind == "ENUMERATED":
        names = [f"{constant(name)} = {number}," for name, number in cls.node.names.items()]
        return [f"enum class {cls.name} : int {{", *indented(names), "};"]
    if cls.node.kind == "CHOICE":
        return declare_choice(cls)
    return declare_sequence(model, cls)


def define(cls):
    if cls.node.kind == "ENUMERATED":
        return []
    return define_choice(cls) if cls.node.kind == "CHOICE" else define_sequence(cls)


def declare_choice(cls):
    selectors = [f"{each.name}_chosen = {number}," for number, each in enumerate(cls.members, 1)]
    body = ["enum Selection : int {", *indented(selectors), "};", ""]
    for each in cls.members:
        value = f"static_cast<{each.cpp}*>(chosen({each.name}_chosen))"
        body += [
            f"{each.cpp}* get_{each.name}() {{ return {value}; }}",
            f"const {each.cpp}* get_{each.name}() const {{ return {value}; }}",
            f"void set_{each.name}({each.cpp} value);",
            ""]
    body.append(f"bool operator==(const {cls.name}& other) const {{ return equals(other); }}")
    return [f"class PKI_API {cls.name} : public OssChoice {{", "public:", *indented(body), "};"]


def define_choice(cls):
    return [f"void {cls.name}::set_{each.name}({each.cpp} value) "
            f"{{ choose(asn1::Box::of({each.name}_chosen, std::move(value))); }}"
            for each in cls.members]


def constructors(cls):
    """The members that each constructor takes: the mandatory ones, and all."""
    mandatory = [each for each in cls.members if each.mandatory]
    return ([mandatory] if 0 < len(mandatory) < len(cls.members) else []) + [cls.members]


def parameters(members):
    return ", ".join(f"{each.cpp} {each.name}" for each in members)


def declare_sequence(model, cls):
    name = cls.name
    body = [f"static constexpr {each.cpp} {constant(label)} = {number};"
            for each in cls.members for label, number in each.component.type.names.items()]
    body += [f"{name}();"]
    body += [f"{'explicit ' if len(members) == 1 else ''}{name}({parameters(members)});"
             for members in constructors(cls)]
    body += [
        f"{name}(const {name}& other);",
        f"{name}({name}&& other) noexcept;",
        f"{name}& operator=(const {name}& other);",
        f"{name}& operator=({name}&& other) noexcept;",
        f"~{name}();",
        "",
        f"bool operator==(const {name}& other) const;"]
    for each in cls.members:
        body += ["", *accessors(model, each)]
    data = ["friend struct asn1::Tables;", ""]
    data += [f"{each.cpp} {each.name}_{{}};" for each in cls.members]
    return [f"class PKI_API {name} : public asn1::Sequence {{", "public:", *indented(body), "",
            "private:", *indented(data), "};"]


def accessors(model, member):
    name, cpp = member.name, member.cpp
    constant_result = cpp if member.plain else f"const {cpp}&"
    setter = f"void set_{name}({cpp} value);"
    if member.mandatory:
        return [f"{cpp}& get_{name}() {{ return {name}_; }}",
                f"{constant_result} get_{name}() const {{ return {name}_; }}", setter]

    present = f"!{name}_.empty()" if member.optional_time else f"has({member.bit:#x})"
    lines = [f"{cpp}* get_{name}() {{ return {present} ? &{name}_ : nullptr; }}",
             f"const {cpp}* get_{name}() const {{ return {present} ? &{name}_ : nullptr; }}",
             setter]
    if member.component.optional:
        lines += [f"void omit_{name}();", f"bool {name}_is_present() const {{ return {present}; }}"]
        if member.kind in ("SequenceOf", "SetOf"):
            lines += [f"{cpp}& ensure_{name}() {{ mark({member.bit:#x}); return {name}_; }}"]
        return lines

    default = f"static const {cpp} default_{name};"
    if member.plain:
        number = plain_value(model, member.component.type, member.component.default)
        default = f"static constexpr {cpp} default_{name} = {number};"
    return lines + [
        default,
        f"static {constant_result} get_default_{name}() {{ return default_{name}; }}",
        f"void set_default_{name}();",
        f"bool {name}_is_default() const {{ return !{present}; }}",
        f"{constant_result} {name}_or_default() const "
        f"{{ return {present} ? {name}_ : default_{name}; }}"]


def define_sequence(cls):
    name = cls.name
    lines = [f"{name}::{name}() = default;"]
    for members in constructors(cls):
        initializers = [f"Sequence({sum(each.bit for each in members):#x})"]
        initializers += [f"{each.name}_(std::move({each.name}))" for each in members]
        lines += [f"{name}::{name}({parameters(members)}) : {', '.join(initializers)} {{}}"]
    lines += [
        f"{name}::{name}(const {name}&) = default;",
        f"{name}::{name}({name}&&) noexcept = default;",
        f"{name}& {name}::operator=(const {name}& other) {{ return *this = {name}(other); }}",
        f"{name}& {name}::operator=({name}&&) noexcept = default;",
        f"{name}::~{name}() = default;",
        f"bool {name}::operator==(const {name}&) const = default;"]
    for each in cls.members:
        mark = f" mark({each.bit:#x});" if each.bit else ""
        lines += [f"void {name}::set_{each.name}({each.cpp} value) "
                  f"{{ {each.name}_ = std::move(value);{mark} }}"]
        if not each.mandatory:
            reset = "omit" if each.component.optional else "set_default"
            lines += [f"void {name}::{reset}_{each.name}() "
                      f"{{ {each.name}_ = {{}}; unmark({each.bit:#x}); }}"]
    return lines
