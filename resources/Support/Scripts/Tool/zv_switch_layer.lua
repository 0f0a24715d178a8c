-- Switch Layer: a click on the canvas makes the next child of the switch
-- layer (the current layer or the one around it) the shown one, Shift the one
-- before, keyed at the current frame. The bar's menu lists the children and
-- shows the chosen one.

ScriptName = "PF_SwitchLayer"

PF_SwitchLayer = {}

ZV_Tools.Describe(PF_SwitchLayer, "SwitchLayer", "Switch Layer",
	"Click to show the switch layer's next child (Shift: the one before); the bar lists them")
ZV_Tools.DescribeForBeginners(PF_SwitchLayer, "SwitchLayer",
	"A switch layer shows one of its layers at a time. Click on the canvas to show the next one at this frame, or pick one from the menu above the canvas.")

-- The switch layer the tool works on, or nil.
local function SwitchOf(si)
	if si.layer == nil then
		return nil
	end
	local own = si:LayerAsSwitch(si.layer)
	if own ~= nil then
		return own
	end
	return si.layer:AncestorSwitchLayer()
end

function PF_SwitchLayer:IsEnabled(si)
	local switch = SwitchOf(si)
	return switch ~= nil and switch:CountLayers() > 0
end

function PF_SwitchLayer:IsRelevant(si)
	return SwitchOf(si) ~= nil
end

-- The index of the child shown at the current frame, or -1.
local function ShownIndex(si, switch)
	local name = switch:GetValue(si.frame)
	for i = 0, switch:CountLayers() - 1 do
		if switch:Layer(i):Name() == name then
			return i
		end
	end
	return -1
end

-- Shows child `index` at the current frame, as one undo step.
local function Show(si, switch, index)
	if si:CheckIfLocked(switch, true) then
		return
	end
	si.document:PrepUndo(switch)
	switch:SetValue(si.frame, switch:Layer(index):Name())
	si.document:SetDirty()
	si:UpdateUI()
end

function PF_SwitchLayer:OnMouseDown(si, ev)
	local switch = SwitchOf(si)
	if switch == nil or switch:CountLayers() == 0 then
		return
	end
	local count = switch:CountLayers()
	local step = ev.shiftKey and -1 or 1
	Show(si, switch, (ShownIndex(si, switch) + step) % count)
end

function PF_SwitchLayer:OnMouseMoved(si, ev)
end

function PF_SwitchLayer:OnMouseUp(si, ev)
end

function PF_SwitchLayer:DoLayout(si, layout)
	self.menu = nil
	local switch = SwitchOf(si)
	if switch == nil then
		return
	end
	layout:PushH(PF.GUI.ALIGN_CENTER)
	layout:AddChild(PF.GUI.StaticText(ZV_Tools.Text("/Scripts/Tool/SwitchLayer/Shown=Shown")))
	self.menu = PF.GUI.PopupMenu(160, true)
	local menu = PF.GUI.Menu(ZV_Tools.Text("/Scripts/Tool/SwitchLayer/Shown=Shown"))
	for i = 0, switch:CountLayers() - 1 do
		menu:AddItem(switch:Layer(i):Name(), 0, ZAVO.MSG_BASE + i)
	end
	self.menu:SetMenu(menu)
	layout:AddChild(self.menu)
	layout:Pop()
end

function PF_SwitchLayer:UpdateWidgets(si)
	local switch = SwitchOf(si)
	if self.menu == nil or switch == nil then
		return
	end
	self.menu:Menu():UncheckAll()
	local shown = ShownIndex(si, switch)
	if shown >= 0 then
		self.menu:Menu():SetChecked(ZAVO.MSG_BASE + shown, true)
	end
	self.menu:Redraw()
end

function PF_SwitchLayer:HandleMessage(si, view, message)
	local switch = SwitchOf(si)
	local index = message - ZAVO.MSG_BASE
	if switch ~= nil and index >= 0 and index < switch:CountLayers() then
		Show(si, switch, index)
	end
	self:UpdateWidgets(si)
end
