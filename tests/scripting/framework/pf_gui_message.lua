-- PF.GUI.PF_Message as scripts use it, run by zavo-luatest: every check that
-- fails raises an error, which makes the run fail.

local function check(actual, expected, what)
	if actual ~= expected then
		error(what .. ": got " .. tostring(actual) .. ", expected " .. tostring(expected), 2)
	end
end

local m = PF.GUI.PF_Message:new()
m:Set("n", 5)
check(m:GetString("n"), "5.000000", "a number is stored as %f")
check(m:GetInt("n"), 5, "and read back as an integer")
check(m:GetFloat("n"), 5, "and as a number")
m:Set("k", 1, 2)
check(m:GetString("k"), "1", "more arguments store the text")
m:Set("m", nil)
check(m:GetMessage("m"), nil, "nil stores an empty nested message")
check(m:GetString("m"), "msg", "whose text is msg")
m.fWhat = 2.9
check(m.fWhat, 2, "the what code truncates")
m.fWhat = -1007.5
check(m.fWhat, -1007, "toward zero")
check(m:GetColor("missing").a, 255, "a missing colour is opaque black")
check(m:GetKeyName(-1), "", "no key before the first")
check(m:GetKeyName(m:CountKeys()), "", "nor after the last")
m:Set("", 1)
check(m:HasKey(nil), false, "a nil key matches no key, not even the empty one")
check(m:GetString(), "", "so a getter gives its default")
m:Remove()
check(m:HasKey(""), true, "and Remove without a key removes nothing")
m:SetPtr(nil, m)
check(m:GetString(""), "1.000000", "nor does SetPtr store under the empty key")
m:ClearKeys()
check(m:CountKeys(), 0, "no keys after ClearKeys")
check(m:HasKey("n"), false, "nor the old ones")
m:delete()

-- A stored message is its holder's: the script may not delete it, and one the
-- script no longer owns, or the holder itself, goes in as a copy.
local holder = PF.GUI.PF_Message:new()
local inner = PF.GUI.PF_Message:new()
inner:Set("x", "y")
holder:Set("first", inner)
check(pcall(function() inner:delete() end), false, "a stored message is not the script's to delete")
holder:Set("second", inner)
check(holder:GetMessage("second") == holder:GetMessage("first"), false, "a second store holds a copy")
check(holder:GetMessage("second"):GetString("x"), "y", "with the same values")
holder:Set("self", holder)
check(holder:GetMessage("self") == holder, false, "the holder stores a copy of itself")
holder:delete()

check(PF.GUI.KEY_F1, -20, "F1")
check(PF.GUI.KEY_F12, -31, "F12")
check(PF.GUI.ALIGN_TOP, PF.GUI.ALIGN_LEFT, "top and left align alike")
check(type(PF.GUI.SimpleDialog), "function", "the dialog maker")
