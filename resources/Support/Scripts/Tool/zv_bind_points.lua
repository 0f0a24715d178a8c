-- Bind Points: a click on a bone binds the selected points of the drawing to
-- it and selects it; a click away from the bones frees the selected points of
-- any bone. The points bound to the selected bone are marked in colour.

ScriptName = "PF_BindPoints"

PF_BindPoints = {}

ZV_Tools.Describe(PF_BindPoints, "BindPoints", "Bind Points",
	"Click a bone to bind the selected points to it; click away from the bones to free them")
ZV_Tools.DescribeForBeginners(PF_BindPoints, "BindPoints",
	"Select points with Select Points first, then click a bone with this tool: those points follow that bone alone. The points that follow the selected bone are shown in colour.")

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

function PF_BindPoints:IsEnabled(si)
	return si:DrawingMesh() ~= nil and ZV_Tools.SkeletonOf(si) ~= nil
end

function PF_BindPoints:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	local skeleton, id = ZV_Tools.BoneUnder(si, ev.startVec, kPickPixels)
	if mesh == nil or skeleton == nil then
		return
	end
	local points = ZV_Tools.SelectedPoints(mesh)
	if #points > 0 and not si:CheckIfLocked(si.drawingLayer, true) then
		si.document:PrepUndo(nil)
		for _, i in ipairs(points) do
			mesh:Point(i).fParent = id
		end
		si.document:SetDirty()
	end
	skeleton:SelectNone()
	if id >= 0 then
		skeleton:Bone(id).fSelected = true
	end
	si:UpdateUI()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_BindPoints:OnMouseMoved(si, ev)
end

function PF_BindPoints:OnMouseUp(si, ev)
end

function PF_BindPoints:DrawMe(si, view)
	local mesh = si:DrawingMesh()
	local skeleton = ZV_Tools.SkeletonOf(si)
	local g = view:Graphics()
	if mesh == nil or skeleton == nil or g == nil or skeleton:SelectedBoneID() < 0 then
		return
	end
	local id = skeleton:SelectedBoneID()
	g:SetColor(PF.ColorOps:RgbColor(255, 96, 32, 255))
	for i = 0, mesh:CountPoints() - 1 do
		local point = mesh:Point(i)
		if point.fParent == id then
			g:FrameCirclePixelRadius(point.fPos, 4)
		end
	end
end
