-- Set Origin: a click (or a drag, to where it ends) puts the current layer's
-- origin, the point it turns and scales about, under the pointer. The
-- drawing stays where it is: the layer's translation makes up for the move at
-- the current frame.

ScriptName = "PF_SetOrigin"

PF_SetOrigin = {}

ZV_Tools.Describe(PF_SetOrigin, "SetOrigin", "Set Origin",
	"Click to place the layer's origin, the point it rotates and scales about")
ZV_Tools.DescribeForBeginners(PF_SetOrigin, "SetOrigin",
	"Click where the layer should turn and scale about: its origin moves there and the drawing stays where it is.")

function PF_SetOrigin:IsEnabled(si)
	return si.layer ~= nil
end

function PF_SetOrigin:IsRelevant(si)
	return true
end

function PF_SetOrigin:OnMouseDown(si, ev)
	self.layer = nil
	if si.layer == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	self.layer = si.layer
	si.document:PrepUndo(si.layer)
	self:Place(si, ev.startVec)
end

function PF_SetOrigin:Place(si, where)
	self.layer:SetOriginWithTransformCorrection(ZV_Tools.Snapped(si, where))
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_SetOrigin:OnMouseMoved(si, ev)
	if self.layer ~= nil then
		self:Place(si, ev.vec)
	end
end

function PF_SetOrigin:OnMouseUp(si, ev)
	if self.layer ~= nil then
		self:Place(si, ev.vec)
		self.layer = nil
		si:UpdateUI()
	end
end
