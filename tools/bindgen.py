#!/usr/bin/env python3
"""Turns a package's declaration file into the binding functions of the script
state: one wrapper per bound function, method, constructor, destructor, field
accessor and operator, the collectors, and the package's opener
`luaopen_pkg_<package>`.

A declaration file holds one statement a line ("#" starts a comment):

    package NAME                 the package; its opener is luaopen_pkg_NAME
    part NAME                    one of several files of a large package, built
                                 apart: its opener is luaopen_pkg_PACKAGE_NAME;
                                 the package's own opener, written by hand,
                                 calls the parts' openers in order
    include FILE                 a header the wrappers need
    type NAME [collect]          a class bound elsewhere that wrappers take or return;
                                 "collect" lets wrappers hand out copies of it;
                                 the opener registers the types of "type" and
                                 "class" lines in the order they first appear
    number NAME                  a type converted as a number (an enumeration)
    module NAME ... end          a module table, nested in the enclosing one
    constant NAME [EXPRESSION]   a number in the module or class
    function SIGNATURE           a module function
    classfunction SIGNATURE      a static function that scripts call on the class
                                 table with a colon: its parameters start at 2
    class NAME [as SCRIPTNAME] [: BASE] [collect] ... end
                                 a class, seen by scripts as SCRIPTNAME;
                                 "collect" gives it a collector, which lets
                                 wrappers hand out copies the script owns
    new(PARAMETERS) [alone] [as {INITIALISER}]
                                 a constructor; the first is also new_local
                                 unless it stands alone; "as" gives the
                                 braced initialiser of the new object instead
                                 of the parameters
    delete [unless FUNCTION]     the destructor; while FUNCTION(self) answers
                                 true the object is in use, and deleting it is
                                 a script error
    method SIGNATURE [const]     a method
    static SIGNATURE             a static function
    field TYPE NAME [as SCRIPTNAME] [readonly] [orempty] [write METHOD]
                                 a member: numbers, booleans, texts, objects
                                 (the member itself) and pointers; "write"
                                 names the method of self that takes the value
                                 scripts assign: it answers a reason for
                                 refusing it, or null once it took the value;
                                 a text member "orempty" is emptied by
                                 anything but a text instead of refusing it
    staticfield TYPE NAME [readonly] [read EXPRESSION] [write FUNCTION]
                                 a static member, read and written on the class
                                 (read only for constant types); "read" gives
                                 the C++ expression scripts read in its place
                                 (for a record, the one assigning writes too),
                                 "write" the function that takes the value
                                 scripts assign to it
    operator OP SIGNATURE        OP is add, sub, mul, div, eq, lt or le; the
                                 wrapper applies the C++ operator to self and
                                 its one parameter
    releases FUNCTION            what the object owns goes with it: its delete
                                 and its collector call FUNCTION(L, self)
                                 first, to release the script values of those
    keeps FUNCTION               its collector leaves an object whole, and the
                                 script's, while FUNCTION(self) answers true
    body NAME ... endbody        a method written by hand: the lines between
                                 form the body of `int f(lua_State* L)`
    charge STEPS [; BYTES]       the C++ work of the declaration above, charged
                                 to a running untrusted script before the call:
                                 STEPS as instructions, BYTES kept against its
                                 memory ceiling; C++ expressions over self and
                                 the converted parameters (constructors charge
                                 the size of their object and the texts they
                                 copy themselves, a charge after one what the
                                 object keeps beside it); after an object field, or
                                 a pointer field with a write method, the work
                                 of assigning it, over self and `value`
    trusted                      the declaration above is for trusted scripts
                                 only: a running untrusted script that calls it
                                 gets a script error and the call is not made

A SIGNATURE is "RESULT NAME(PARAMETERS)", followed by "as NATIVE" where the
script name differs from the native function's (a method's NATIVE may be a
whole call, "Bounds(frame, false)", naming the converted parameters); a
parameter is "TYPE NAME", with "= DEFAULT" where it may be left out, or
"out TYPE NAME" for a number, boolean or text that the function writes and the
wrapper returns after the result, or "inout TYPE NAME" for a number or boolean
that the script passes in its place (its default when absent) and gets back
after the result.
Several declarations of one name are overloads, tried from the last back to
the first.
"""
import re
import sys

NUMBER_TYPES = {
    "double", "float", "int", "long", "short", "unsigned", "unsigned int", "size_t",
    "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t",
    "unsigned char", "unsigned short", "long long", "char",
}
TEXT_TYPES = {"const char*", "PF_String", "const PF_String&"}
OPERATORS = {"add": "+", "sub": "-", "mul": "*", "div": "/", "eq": "==", "lt": "<", "le": "<="}


class DeclarationError(Exception):
    pass


class Type:
    """A parameter's or result's type: its kind and, for objects, the class."""

    def __init__(self, text, package):
        self.text = " ".join(text.replace("*", " * ").replace("&", " & ").split()).replace(" *", "*").replace(" &", "&")
        bare = self.text
        self.const = bare.startswith("const ")
        if self.const:
            bare = bare[len("const "):]
        self.pointer = bare.endswith("*")
        self.reference = bare.endswith("&")
        base = bare.rstrip("*&").strip()
        self.base = base
        if self.text == "void":
            self.kind = "void"
        elif self.text in TEXT_TYPES and (self.text == "const char*" or base not in package.classes):
            self.kind = "text"
        elif base == "bool" and not (self.pointer or self.reference):
            self.kind = "bool"
        elif (base in NUMBER_TYPES or base in package.numbers) and not (self.pointer or self.reference):
            self.kind = "number"
        elif base in package.classes:
            self.kind = "pointer" if self.pointer else ("reference" if self.reference else "value")
        else:
            raise DeclarationError("unknown type '%s'" % text)

    def script_type(self):
        return ("const " if self.const else "") + self.base


class Parameter:
    def __init__(self, text, package):
        text = text.strip()
        self.out = text.startswith("out ")
        self.inout = text.startswith("inout ")
        if self.out:
            text = text[4:]
        if self.inout:
            text = text[6:]
        self.default = None
        if "=" in text:
            text, self.default = [part.strip() for part in text.split("=", 1)]
        match = re.match(r"^(.*?)(\w+)$", text)
        if not match:
            raise DeclarationError("bad parameter '%s'" % text)
        self.type = Type(match.group(1), package)
        self.name = match.group(2)
        if self.type.kind in ("reference", "value", "pointer") and self.default not in (None, "nullptr") :
            raise DeclarationError("object parameter '%s' takes no default" % self.name)
        if self.out and self.type.kind not in ("number", "bool", "text"):
            raise DeclarationError("out parameter '%s' must be a number, boolean or text" % self.name)
        if self.inout and self.type.kind not in ("number", "bool"):
            raise DeclarationError("inout parameter '%s' must be a number or boolean" % self.name)


def split_parameters(text):
    text = text.strip()
    if not text or text == "void":
        return []
    parts, depth, current = [], 0, ""
    for char in text:
        if char == "," and depth == 0:
            parts.append(current)
            current = ""
            continue
        depth += char in "(<"
        depth -= char in ")>"
        current += char
    parts.append(current)
    return parts


class Function:
    """One overload of a bound name."""

    def __init__(self, kind, name, result, parameters, const=False, op=None, body=None, initialiser=None,
                 in_use=None):
        self.kind, self.name, self.result = kind, name, result
        self.parameters, self.const, self.op, self.body = parameters, const, op, body
        self.initialiser = initialiser  # a constructor's braced initialiser, written out
        self.in_use = in_use  # a destructor's test that the object may not go yet
        self.charge = None  # (steps, bytes): C++ expressions charged before the call
        self.trusted = False  # refused to untrusted scripts


def parse_signature(text, package):
    native = None
    alias = re.match(r"^(.*?\))\s*(const)?\s+as\s+(.+)$", text)
    if alias:
        text, native = alias.group(1) + (" const" if alias.group(2) else ""), alias.group(3)
    name, result, parameters, const = parse_plain_signature(text, package)
    return (native or name), result, parameters, const, name


def parse_plain_signature(text, package):
    match = re.match(r"^(.*?)(\w+)\s*\((.*)\)\s*(const)?\s*$", text)
    if not match:
        raise DeclarationError("bad signature '%s'" % text)
    result = Type(match.group(1).strip(), package)
    parameters = [Parameter(p, package) for p in split_parameters(match.group(3))]
    return match.group(2), result, parameters, bool(match.group(4))


class FieldAssignment:
    """A field's assignment, which a following charge line may price."""

    kind = "field"

    def __init__(self, takes_objects):
        self.takes_objects = takes_objects
        self.charge = None  # (steps, bytes): C++ expressions over self and the value


class Scope:
    """A module or a class: what it registers, in declaration order."""

    def __init__(self, name, parent=None, cls=False, base="", collect=False):
        self.name, self.parent, self.cls, self.base, self.collect = name, parent, cls, base, collect
        self.entries = []   # ("scope", Scope) | ("constant", name, expr) | ("function", name) | ("field", ...)
        self.overloads = {}  # lua name -> [Function]
        self.releases = None  # the function that releases what an object owns
        self.keeps = None  # the function that keeps an object from its collector

    def add_function(self, lua_name, function):
        if lua_name not in self.overloads:
            self.overloads[lua_name] = []
            self.entries.append(("function", lua_name))
        self.overloads[lua_name].append(function)
        self.latest = function

    def path(self):
        names = []
        scope = self
        while scope and scope.name:
            names.append(scope.name)
            scope = scope.parent
        return "_".join(reversed(names))


class Package:
    def __init__(self):
        self.name = None
        self.part = None
        self.includes = []
        self.collected_types = []
        self.classes = {}
        self.numbers = set()
        self.root = Scope(None)


def parse(path):
    package = Package()
    lines = open(path, encoding="utf-8").read().split("\n")
    # Classes may be used before their declaration: collect the names first.
    for line in lines:
        words = line.split("#", 1)[0].split()
        if len(words) >= 2 and words[0] in ("class", "type"):
            package.classes[words[1]] = None
        if len(words) == 3 and words[0] == "type" and words[2] == "collect":
            package.collected_types.append(words[1])
        if len(words) >= 2 and words[0] == "number":
            package.numbers.add(" ".join(words[1:]))
    scope = package.root
    body = None
    for number, line in enumerate(lines, 1):
        try:
            if body is not None:
                if line.strip() == "endbody":
                    scope.add_function(body[0], Function("body", body[0], None, [], body=body[1]))
                    body = None
                else:
                    body[1].append(line)
                continue
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            match = re.match(r"^(\w+)\s*(.*)$", text)
            keyword, rest = match.group(1), match.group(2).strip()
            if keyword == "package":
                package.name = rest
            elif keyword == "part":
                package.part = rest
            elif keyword == "include":
                package.includes.append(rest)
            elif keyword in ("type", "number"):
                pass
            elif keyword == "module":
                child = Scope(rest, scope)
                scope.entries.append(("scope", child))
                scope = child
            elif keyword == "class":
                match = re.match(r"^(\w+)\s*(?:as\s+(\w+))?\s*(?::\s*(\w+))?\s*(collect)?$", rest)
                if not match:
                    raise DeclarationError("bad class '%s'" % rest)
                child = Scope(match.group(1), scope, cls=True, base=match.group(3) or "", collect=bool(match.group(4)))
                child.script_name = match.group(2) or child.name
                package.classes[child.name] = child
                scope.entries.append(("scope", child))
                scope = child
            elif keyword == "end":
                if scope.parent is None:
                    raise DeclarationError("'end' without a module or class")
                scope = scope.parent
            elif keyword == "constant":
                words = rest.split(None, 1)
                scope.entries.append(("constant", words[0], words[1] if len(words) > 1 else words[0]))
            elif keyword in ("function", "method", "static", "classfunction"):
                if (keyword == "function") == scope.cls:
                    raise DeclarationError("'%s' does not belong here" % keyword)
                native, result, parameters, const, name = parse_signature(rest, package)
                scope.add_function(name, Function(keyword, native, result, parameters, const))
            elif keyword == "new":
                match = re.match(r"^\((.*)\)\s*(alone)?\s*(?:as\s+(\{.*\}))?$", rest)
                if not match:
                    raise DeclarationError("bad constructor 'new%s'" % rest)
                parameters = [Parameter(p, package) for p in split_parameters(match.group(1))]
                # new_local makes what the first new makes, unless that one stands alone.
                alone = match.group(2) or "new" in scope.overloads
                for lua_name in ("new",) if alone else ("new", "new_local"):
                    scope.add_function(lua_name, Function("new", lua_name, None, parameters, initialiser=match.group(3)))
            elif keyword == "delete":
                match = re.match(r"^(?:unless\s+(\S+))?$", rest)
                if not match:
                    raise DeclarationError("bad destructor 'delete %s'" % rest)
                scope.add_function("delete", Function("delete", "delete", None, [], in_use=match.group(1)))
            elif keyword == "field":
                rest, _, write = rest.partition(" write ")
                words = rest.split()
                or_empty = words[-1] == "orempty"
                if or_empty:
                    words = words[:-1]
                readonly = words[-1] == "readonly"
                if readonly:
                    words = words[:-1]
                script_name = None
                if len(words) > 2 and words[-2] == "as":
                    script_name = words[-1]
                    words = words[:-2]
                ctype = Type(" ".join(words[:-1]), package)
                if or_empty and ctype.kind != "text":
                    raise DeclarationError("field '%s': only a text is emptied" % words[-1])
                # A charge reads the value an object field or a write method takes.
                takes_objects = ctype.kind not in ("number", "bool", "text") and (ctype.kind != "pointer" or write.strip())
                assignment = FieldAssignment(takes_objects)
                scope.latest = assignment
                scope.entries.append(("field", ctype, words[-1], readonly, script_name or words[-1],
                                      write.strip() or None, or_empty, assignment))
            elif keyword == "staticfield":
                rest, _, write = rest.partition(" write ")
                declaration, _, read = rest.partition(" read ")
                words = declaration.split()
                readonly = words[-1] == "readonly"
                if readonly:
                    words = words[:-1]
                ctype = Type(" ".join(words[:-1]), package)
                scope.entries.append(("staticfield", ctype, words[-1], readonly or ctype.const, words[-1],
                                      read.strip() or None, write.strip() or None))
            elif keyword == "operator":
                op, _, signature = rest.partition(" ")
                if op not in OPERATORS:
                    raise DeclarationError("unknown operator '%s'" % op)
                name, result, parameters, const, _ = parse_signature(signature, package)
                if len(parameters) != 1:
                    raise DeclarationError("an operator takes one parameter")
                scope.add_function("." + op, Function("operator", name, result, parameters, const, op=op))
            elif keyword == "releases":
                if not scope.cls:
                    raise DeclarationError("'releases' belongs in a class")
                scope.releases = rest
            elif keyword == "keeps":
                if not scope.cls:
                    raise DeclarationError("'keeps' belongs in a class")
                scope.keeps = rest
            elif keyword == "body":
                body = (rest, [])
            elif keyword == "charge":
                latest = getattr(scope, "latest", None)
                if latest is None or latest.kind not in ("function", "method", "static", "classfunction", "field",
                                                         "new"):
                    raise DeclarationError("'charge' follows no function")
                if latest.kind == "field" and not latest.takes_objects:
                    raise DeclarationError("'charge' follows a field that takes no object")
                steps, _, held = rest.partition(";")
                latest.charge = (steps.strip(), held.strip() or "0")
            elif keyword == "trusted":
                latest = getattr(scope, "latest", None)
                if latest is None or latest.kind not in ("function", "method", "static", "classfunction"):
                    raise DeclarationError("'trusted' follows no function")
                latest.trusted = True
            else:
                raise DeclarationError("unknown statement '%s'" % keyword)
        except DeclarationError as error:
            raise DeclarationError("%s:%d: %s" % (path, number, error))
    if scope is not package.root or body is not None:
        raise DeclarationError("%s: a module, class or body is not closed" % path)
    if not package.name:
        raise DeclarationError("%s: no package name" % path)
    return package


class Writer:
    def __init__(self, package):
        self.package = package
        self.out = []

    def emit(self, line=""):
        self.out.append(line)

    def wrapper_name(self, scope, lua_name, index):
        """Named as the package's opener is, then the module path, the class,
        the member and the adapter's number."""
        safe = re.sub(r"\W", "_", lua_name)
        return "tolua_pkg_%s_%s_%s%02d" % (self.package.name, scope.path(), safe, index)

    @staticmethod
    def accessor_name(which, scope, name, ctype):
        """A field's getter or setter: the class, its module (the class again
        for a class of the global table), the field, and "_ptr" for a pointer."""
        module = scope.parent.path() if scope.parent else ""
        return "tolua_%s_%s_%s_%s%s" % (which, scope.name, module or scope.name, name,
                                        "_ptr" if ctype.kind == "pointer" else "")

    # Argument conversion ------------------------------------------------
    def convert(self, parameter, index):
        kind, name = parameter.type.kind, parameter.name
        if parameter.out:
            initial = parameter.default or ("false" if kind == "bool" else ("nullptr" if kind == "text" else "0"))
            ctype = "const char*" if kind == "text" else parameter.type.text
            return "    %s %s = %s;" % (ctype, name, initial)
        if parameter.inout:
            value = ("tolua_toboolean(L, %d, %s)" % (index, parameter.default or "false") if kind == "bool"
                     else self.number(parameter.type, "tolua_tonumber(L, %d, %s)" % (index, parameter.default or "0")))
            return "    %s %s = %s;" % (parameter.type.text, name, value)
        if kind == "number":
            return "    const %s %s = %s;" % (parameter.type.text, name, self.number(
                parameter.type, "tolua_tonumber(L, %d, %s)" % (index, parameter.default or "0")))
        if kind == "bool":
            return "    const bool %s = tolua_toboolean(L, %d, %s);" % (name, index, parameter.default or "false")
        if kind == "text":
            return "    const char* %s = tolua_tostring(L, %d, %s);" % (name, index, parameter.default or "nullptr")
        base = ("const " if parameter.type.const else "") + parameter.type.base
        return "    %s* %s = static_cast<%s*>(tolua_tousertype(L, %d));" % (base, name, base, index)

    def number(self, ctype, expression):
        """A script number as the native number type."""
        if ctype.text in ("double", "float"):
            return "static_cast<%s>(%s)" % (ctype.text, expression)
        if ctype.text in self.package.numbers:
            return "static_cast<%s>(tolua_tointeger<long long>(%s))" % (ctype.text, expression)
        return "tolua_tointeger<%s>(%s)" % (ctype.text, expression)

    def argument(self, parameter):
        kind = parameter.type.kind
        if parameter.out or parameter.inout:
            return "&" + parameter.name
        if kind in ("reference", "value"):
            return "*" + parameter.name
        if kind == "text" and parameter.type.text != "const char*":
            return "PF_String(%s)" % parameter.name
        return parameter.name

    # Checks -------------------------------------------------------------
    @staticmethod
    def tested_type(parameter):
        """The type an object argument is tested against. One taken by value is
        only copied, so a constant object (a class's constant colour) will do."""
        if parameter.type.kind == "value":
            return "const " + parameter.type.base
        return parameter.type.script_type()

    def strict_checks(self, function, first, self_type):
        """The checks of the first overload: objects and texts."""
        checks = []
        if self_type:
            checks.append('!tolua_isobject(L, 1, "%s", &error)' % self_type)
        index = first
        for parameter in function.parameters:
            if parameter.out:
                continue
            kind = parameter.type.kind
            if kind in ("reference", "value"):
                checks.append('!tolua_isobject(L, %d, "%s", &error)' % (index, self.tested_type(parameter)))
            elif kind == "pointer" and parameter.default is None:
                # Without a default the object must be given and alive.
                checks.append('!tolua_isobject(L, %d, "%s", &error)' % (index, parameter.type.script_type()))
            elif kind == "pointer":
                # Nil takes the default; a deleted object is refused, not read as nil.
                checks.append('(!lua_isnoneornil(L, %d) && !tolua_isobject(L, %d, "%s", &error))'
                              % (index, index, parameter.type.script_type()))
            elif kind == "text":
                # Left out or nil takes the default; anything but a text or number is refused.
                checks.append("!tolua_isstring(L, %d, &error)" % index)
            index += 1
        return checks

    def overload_checks(self, function, first, self_type):
        """The tests of a later overload: every parameter and nothing after.
        An object's test lets nil through, as the script state's own does."""
        checks = []
        if self_type:
            checks.append('!tolua_isusertype(L, 1, "%s", &error)' % self_type)
        index = first
        for parameter in function.parameters:
            if parameter.out:
                continue
            kind = parameter.type.kind
            if kind in ("reference", "value", "pointer"):
                test = '!tolua_isusertype(L, %d, "%s", &error)' % (index, self.tested_type(parameter))
                checks.append(test if kind != "pointer" or parameter.default is None
                              else "(!lua_isnone(L, %d) && %s)" % (index, test))
            elif kind == "text":
                # A text left out passes only where it has a default; nil passes.
                test = "!tolua_isstring(L, %d, &error)" % index
                checks.append(test if parameter.default is not None else "(lua_isnone(L, %d) || %s)" % (index, test))
            elif parameter.type.kind == "number":
                test = "!tolua_isnumber(L, %d, &error)" % index
                checks.append(test if parameter.default is None else "(!lua_isnone(L, %d) && %s)" % (index, test))
            elif parameter.type.kind == "bool":
                checks.append("!(lua_isnoneornil(L, %d) || lua_isboolean(L, %d))" % (index, index))
            index += 1
        checks.append("!tolua_isnoobj(L, %d, &error)" % index)
        return checks

    # Results ------------------------------------------------------------
    def push(self, ctype, expression):
        kind = ctype.kind
        if kind == "number":
            return ["    lua_pushnumber(L, static_cast<lua_Number>(%s));" % expression]
        if kind == "bool":
            return ["    lua_pushboolean(L, %s);" % expression]
        if kind == "text":
            if ctype.text == "const char*":
                return ["    tolua_pushstring(L, %s);" % expression]
            return ["    {", "        const PF_String text = %s;" % expression,
                    "        tolua_pushstring(L, text.Buffer());", "    }"]
        if kind == "pointer":
            return ['    tolua_pushusertype(L, const_cast<%s*>(%s), "%s");' % (ctype.base, expression, ctype.script_type())]
        if kind == "reference":
            return ['    tolua_pushusertype(L, const_cast<%s*>(&(%s)), "%s");' % (ctype.base, expression, ctype.script_type())]
        cls = self.package.classes.get(ctype.base)
        if ctype.base not in self.package.collected_types and (not cls or not cls.collect):
            raise DeclarationError("'%s' is returned by value but has no collector" % ctype.base)
        return ['    new (tolua_newcopy<%s>(L, "%s")) %s(%s);' % (ctype.base, ctype.base, ctype.base, expression)]

    # One wrapper --------------------------------------------------------
    def wrapper(self, scope, lua_name, index, function):
        start = len(self.out)
        self.wrapper_lines(scope, lua_name, index, function)
        # A wrapper that neither reads arguments nor pushes results leaves the state unnamed.
        if not any(re.search(r"\bL\b", line) for line in self.out[start + 1:]):
            self.out[start] = self.out[start].replace("lua_State* L)", "lua_State*)")

    def wrapper_lines(self, scope, lua_name, index, function):
        name = self.wrapper_name(scope, lua_name, index)
        cls = scope.name if scope.cls else None
        self.emit("static int %s(lua_State* L)" % name)
        self.emit("{")
        if function.kind == "body":
            for line in function.body:
                self.emit(line)
            self.emit("}")
            self.emit()
            return
        self.emit("    tolua_Error error;")
        has_self = function.kind in ("method", "operator", "delete")
        self_type = None
        if has_self:
            self_type = ("const " if function.const else "") + cls
        first = 2 if (has_self or function.kind in ("new", "classfunction")) else 1
        checks = []
        if function.kind in ("new", "classfunction") and index > 0:
            checks = ['!tolua_isusertable(L, 1, "%s", &error)' % cls]
        if index > 0:
            checks += self.overload_checks(function, first, self_type)
            self.emit("    if (%s)" % "\n        || ".join(checks))
            self.emit("        return %s(L);" % self.wrapper_name(scope, lua_name, index - 1))
        if function.trusted:
            self.emit("    if (ScriptBudget::Counting())")
            self.emit('        return luaL_error(L, "untrusted scripts may not call \'%s\'");' % lua_name)
        # A nil where an object must be chose this overload as well; it is an
        # argument error like a wrong object.
        checks = self.strict_checks(function, first, self_type)
        if function.kind == "delete":
            self.emit("    if (lua_isnoneornil(L, 1))")
            self.emit("        return 0;  // no object: nothing to delete")
        if has_self:
            # The self check reads the object too.
            const = "const " if function.const else ""
            self.emit('    %s%s* self = static_cast<%s%s*>(tolua_toself(L, "%s", &error));'
                      % (const, cls, const, cls, self_type))
            checks[0] = "!self"
        if index > 0:
            # Texts passed the overload's own test already.
            checks = [c for c in checks if not c.startswith("!tolua_isstring(")]
        if checks:
            self.emit("    if (%s)" % "\n        || ".join(checks))
            self.emit('        tolua_error(L, "#ferror in function \'%s\'.", &error);' % lua_name)
        position = first
        for parameter in function.parameters:
            line = self.convert(parameter, position)
            if "(" in function.name and not re.search(r"\b%s\b" % parameter.name, function.name):
                line = "    [[maybe_unused]]" + line[3:]  # read, as the script passed it, and not used
            self.emit(line)
            if not parameter.out:
                position += 1
        if function.charge:
            # A charge may walk what the call goes through: trusted scripts skip it.
            self.emit("    if (ScriptBudget::Counting())")
            self.emit("        ScriptBudget::ChargeWork(L, %s, %s);" % function.charge)
        arguments = ", ".join(self.argument(p) for p in function.parameters)
        results = 0
        if function.kind == "new":
            # A script may make objects it never frees: what they keep is charged.
            held = ["sizeof(%s)" % cls] + ["(%s ? std::strlen(%s) : 0)" % (p.name, p.name)
                                           for p in function.parameters if p.type.kind == "text" and not p.out]
            # A text object copied in keeps a copy of its text too.
            held += ["std::size_t((%s).Length())" % self.argument(p) for p in function.parameters
                     if p.type.base == "PF_String" and p.type.kind in ("reference", "value") and not p.out]
            self.emit("    ScriptBudget::ChargeWork(L, 0, %s);" % " + ".join(held))
            initialiser = function.initialiser or "(%s)" % arguments
            self.emit("    %s* object = new %s%s;" % (cls, cls, initialiser))
            self.emit('    tolua_markdeletable(L, object, "%s");' % cls)
            self.emit('    tolua_pushusertype(L, object, "%s");' % cls)
            results = 1
        elif function.kind == "delete":
            self.emit("    if (tolua_destroycopy(L, 1))")
            self.emit("        return 0;")
            if function.in_use:
                # Refused before the script gives up its ownership: it may delete the object later.
                self.emit("    if (%s(self))" % function.in_use)
                self.emit('        return luaL_error(L, "error in function \'delete\': the object is in use");')
            self.emit('    if (!tolua_takedeletable(L, self, "%s"))' % cls)
            self.emit('        return luaL_error(L, "error in function \'delete\': the object is not the script\'s own");')
            # The members scripts reached inside the object go with it.
            if scope.releases:
                self.emit("    %s(L, self);" % scope.releases)
            self.emit("    tolua_releaserange(L, self, sizeof(*self));")
            self.emit("    delete self;")
        else:
            if function.kind == "operator":
                call = "*self %s %s" % (OPERATORS[function.op], arguments)
            elif function.kind == "method" and "(" in function.name:
                call = "self->" + function.name  # a call written out, with its own arguments
            elif function.kind == "method":
                call = "self->%s(%s)" % (function.name, arguments)
            elif function.kind in ("static", "classfunction"):
                call = "%s(%s)" % (function.name if "::" in function.name else cls + "::" + function.name, arguments)
            elif "(" in function.name:
                call = function.name  # a call written out, with its own arguments
            else:
                call = "%s(%s)" % (function.name, arguments)
            if function.result.kind == "void":
                self.emit("    %s;" % call)
            else:
                for line in self.push(function.result, call):
                    self.emit(line)
                results = 1
            for parameter in function.parameters:
                if parameter.out or parameter.inout:
                    for line in self.push(parameter.type if parameter.type.kind != "text" else Type("const char*", self.package), parameter.name):
                        self.emit(line)
                    results += 1
        self.emit("    return %d;" % results)
        self.emit("}")
        self.emit()

    def static_field(self, scope, ctype, name, readonly, read, write):
        getter = self.accessor_name("get", scope, name, ctype)
        self.emit("static int %s(lua_State* L)" % getter)
        self.emit("{")
        member = Type(ctype.text + "&", self.package) if ctype.kind == "value" else ctype
        for line in self.push(member, read or "%s::%s" % (scope.name, name)):
            self.emit(line)
        self.emit("    return 1;")
        self.emit("}")
        self.emit()
        if readonly:
            return getter, None
        setter = self.accessor_name("set", scope, name, ctype)
        self.emit("static int %s(lua_State* L)" % setter)
        self.emit("{")
        self.emit("    tolua_Error error;")
        if write:
            self.emit("    %s value{};" % ctype.text)
            self.store(ctype, "value", name)
            self.emit("    %s(value);" % write)
        else:
            # A record read through an expression is written where it is read.
            live = read if read and ctype.kind == "value" else "%s::%s" % (scope.name, name)
            self.store(ctype, live, name)
        self.emit("    return 0;")
        self.emit("}")
        self.emit()
        return getter, setter

    def field(self, scope, ctype, name, readonly, script_name, write=None, or_empty=False, assignment=None):
        """A member's getter and setter; their errors name the field as scripts see it."""
        cls = scope.name
        getter = self.accessor_name("get", scope, name, ctype)
        setter = self.accessor_name("set", scope, name, ctype)
        self.emit("static int %s(lua_State* L)" % getter)
        self.emit("{")
        self.emit("    tolua_Error error;")
        self.emit('    auto* self = static_cast<%s*>(tolua_toself(L, "const %s", &error));' % (cls, cls))
        self.emit("    if (!self)")
        self.emit('        tolua_error(L, "#ferror in function \'get %s\'.", &error);' % script_name)
        member = Type(ctype.text + "&", self.package) if ctype.kind == "value" else ctype
        for line in self.push(member, "self->" + name):
            self.emit(line)
        self.emit("    return 1;")
        self.emit("}")
        self.emit()
        if readonly:
            return getter, None
        self.emit("static int %s(lua_State* L)" % setter)
        self.emit("{")
        self.emit("    tolua_Error error;")
        self.emit('    auto* self = static_cast<%s*>(tolua_toself(L, "%s", &error));' % (cls, cls))
        self.emit("    if (!self)")
        self.emit('        tolua_error(L, "#ferror in function \'set %s\'.", &error);' % script_name)
        if write:
            self.emit("    %s value{};" % ctype.text)
            self.store(ctype, "value", script_name, or_empty, assignment)
            self.emit("    if (const char* refusal = self->%s(value))" % write)
            self.emit('        return luaL_error(L, "invalid value in variable assignment \'%s\': %%s", refusal);' % script_name)
        else:
            self.store(ctype, "self->" + name, script_name, or_empty, assignment)
        self.emit("    return 0;")
        self.emit("}")
        self.emit()
        return getter, setter

    def store(self, ctype, member, name, or_empty=False, assignment=None):
        """The body of a setter: the value at 2 into `member`."""
        kind = ctype.kind
        if kind == "text" and or_empty:
            self.emit("    %s = lua_type(L, 2) == LUA_TSTRING ? tolua_tostring(L, 2, \"\") : \"\";" % member)
        elif kind == "number":
            self.emit("    %s = %s;" % (member, self.number(ctype, "tolua_tonumber(L, 2, 0)")))
        elif kind == "bool":
            self.emit("    %s = tolua_toboolean(L, 2, false);" % member)
        elif kind == "text":
            self.emit('    if (!tolua_isstring(L, 2, &error))')
            self.emit('        tolua_error(L, "#vinvalid type in variable assignment \'%s\'.", &error);' % name)
            self.emit("    %s = tolua_tostring(L, 2, \"\");" % member)
        elif kind == "pointer":
            self.emit('    if (!lua_isnil(L, 2) && !tolua_isobject(L, 2, "%s", &error))' % ctype.script_type())
            self.emit('        tolua_error(L, "#vinvalid type in variable assignment \'%s\'.", &error);' % name)
            self.emit("    %s = static_cast<%s*>(tolua_tousertype(L, 2));" % (member, ctype.base))
            if assignment and assignment.charge:
                self.emit("    if (ScriptBudget::Counting())")
                self.emit("        ScriptBudget::ChargeWork(L, %s, %s);" % assignment.charge)
        else:
            self.emit('    if (!tolua_isobject(L, 2, "const %s", &error))' % ctype.base)
            self.emit('        tolua_error(L, "#vinvalid type in variable assignment \'%s\'.", &error);' % name)
            # Assigning a member to itself changes nothing.
            self.emit("    const auto* value = static_cast<const %s*>(tolua_tousertype(L, 2));" % ctype.base)
            if ctype.base.startswith("Anim"):
                # A channel member takes a copy of the channel given, with its
                # actions and dimension channels, arrays as long as the originals.
                self.emit("    ScriptBudget::ChargeWork(L, ChannelKeyCharge::CopySteps(*value), "
                          "ChannelKeyCharge::CopyBytes(*value));")
            elif ctype.base == "PF_String":
                # A text member takes its own copy of the text given.
                self.emit("    ScriptBudget::ChargeWork(L, 16, value == &%s ? 0 : "
                          "static_cast<std::size_t>(value->Length()) + 1);" % member)
            if assignment and assignment.charge:
                self.emit("    if (ScriptBudget::Counting())")
                self.emit("        ScriptBudget::ChargeWork(L, %s, %s);" % assignment.charge)
            self.emit("    if (value != &%s)" % member)
            self.emit("        %s = *value;" % member)

    # The whole file -----------------------------------------------------
    def scopes(self, scope):
        yield scope
        for entry in scope.entries:
            if entry[0] == "scope":
                yield from self.scopes(entry[1])

    def write(self, source):
        package = self.package
        self.emit("// Generated from %s by tools/bindgen.py: do not edit." % source)
        for include in package.includes:
            self.emit('#include "%s"' % include)
        self.emit('#include "bindingruntime.h"')
        self.emit('#include "scriptbudget.h"')
        self.emit("#include <cstring>")
        self.emit("#include <lua.hpp>")
        self.emit()
        self.emit("namespace {")
        self.emit()
        registrations = {}
        # Copies live in their boxes; the collectors serve tolua.takeownership.
        collected = [s for s in self.scopes(package.root) if s.cls and s.collect]
        for collected_scope in collected:
            name = collected_scope.name
            self.emit("int tolua_collect_%s(lua_State* L)" % name)
            self.emit("{")
            # Scripts reach the collector in the class table too: it destroys
            # only an object of its class that the state owns.
            self.emit('    auto* self = static_cast<%s*>(tolua_toobject(L, 1, "%s", nullptr));' % (name, name))
            if collected_scope.keeps:
                self.emit("    if (self && %s(self))" % collected_scope.keeps)
                self.emit("        return 0;")
            self.emit('    if (!self || !tolua_takedeletable(L, self, "%s"))' % name)
            self.emit("        return 0;")
            if collected_scope.releases:
                self.emit("    %s(L, self);" % collected_scope.releases)
            self.emit("    tolua_releaserange(L, self, sizeof(*self));")
            self.emit("    delete self;")
            self.emit("    return 0;")
            self.emit("}")
            self.emit()
        for scope in self.scopes(package.root):
            for entry in scope.entries:
                if entry[0] == "function":
                    for index, function in enumerate(scope.overloads[entry[1]]):
                        self.wrapper(scope, entry[1], index, function)
                elif entry[0] == "field":
                    registrations[(id(scope), entry[2])] = self.field(scope, *entry[1:8])
                elif entry[0] == "staticfield":
                    _, ctype, name, readonly, _, read, write = entry
                    registrations[(id(scope), name)] = self.static_field(scope, ctype, name, readonly, read, write)
        self.emit("}  // namespace")
        self.emit()
        opener = package.name + ("_" + package.part if package.part else "")
        self.emit("int luaopen_pkg_%s(lua_State* L)" % opener)
        self.emit("{")
        self.emit("    tolua_open(L);")
        # Every type the package names, in the order of first mention; one
        # that another package registered keeps its metatables.
        for name in package.classes:
            self.emit('    tolua_usertype(L, "%s");' % name)
        self.emit("    tolua_beginmodule(L, nullptr);")
        self.register(package.root, registrations)
        self.emit("    tolua_endmodule(L);")
        self.emit("    return lua_gettop(L) > 0 ? 1 : 0;  // the package's name, as the host passed it")
        self.emit("}")
        return "\n".join(self.out) + "\n"

    def register(self, scope, registrations):
        for entry in scope.entries:
            if entry[0] == "scope":
                child = entry[1]
                if child.cls:
                    collector = "tolua_collect_%s" % child.name if child.collect else "nullptr"
                    self.emit('    tolua_cclass(L, "%s", "%s", "%s", %s);' % (child.script_name, child.name, child.base, collector))
                    self.emit('    tolua_beginmodule(L, "%s");' % child.script_name)
                else:
                    self.emit('    tolua_module(L, "%s");' % child.name)
                    self.emit('    tolua_beginmodule(L, "%s");' % child.name)
                self.register(child, registrations)
                self.emit("    tolua_endmodule(L);")
            elif entry[0] == "constant":
                self.emit('    tolua_constant(L, "%s", static_cast<double>(%s));' % (entry[1], entry[2]))
            elif entry[0] == "function":
                for index in range(len(scope.overloads[entry[1]])):
                    self.emit('    tolua_function(L, "%s", %s);' % (entry[1], self.wrapper_name(scope, entry[1], index)))
            elif entry[0] in ("field", "staticfield"):
                getter, setter = registrations[(id(scope), entry[2])]
                self.emit('    tolua_variable(L, "%s", %s, %s);' % (entry[4], getter, setter or "nullptr"))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bindgen.py PACKAGE.pkg OUTPUT.cpp")
    try:
        package = parse(sys.argv[1])
        text = Writer(package).write(sys.argv[1].rsplit("/", 1)[-1])
    except DeclarationError as error:
        sys.exit("bindgen: %s" % error)
    try:
        with open(sys.argv[2], encoding="utf-8") as old:
            if old.read() == text:
                return  # unchanged: nothing rebuilds
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
