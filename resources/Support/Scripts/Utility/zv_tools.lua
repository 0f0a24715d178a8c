-- What the factory tools share: vectors, localised texts, the texts each
-- tool tells the palette about itself, and the geometry of bones.

ZV_Tools = {}

function ZV_Tools.Vec(x, y)
	local v = PF.Vector2:new_local()
	v:Set(x, y)
	return v
end

function ZV_Tools.Text(request)
	return ZAVO.Localize(request)
end

-- Gives a tool's table the methods that name and describe it, its texts
-- localised under "/Scripts/Tool/<key>/".
function ZV_Tools.Describe(tool, key, name, description)
	local stem = "/Scripts/Tool/" .. key .. "/"
	function tool:Name()
		return ZV_Tools.Text(stem .. "Name=" .. name)
	end
	function tool:Version()
		return "1.0"
	end
	function tool:Description()
		return ZV_Tools.Text(stem .. "Description=" .. description)
	end
	function tool:Creator()
		return "Zavo"
	end
	function tool:UILabel()
		return ZV_Tools.Text(stem .. "Label=" .. name)
	end
	function tool:IsBeginnerScript()
		return true
	end
end

-- `where` (a point of `layer`) in the coordinates of the layer's parent.
function ZV_Tools.InParent(si, layer, where)
	local m = PF.Matrix:new_local()
	layer:GetLayerTransform(si.frame, m, si.document)
	local v = ZV_Tools.Vec(where.x, where.y)
	m:Transform(v)
	return v
end

function ZV_Tools.DistanceToSegment(p, a, b)
	local abx, aby = b.x - a.x, b.y - a.y
	local apx, apy = p.x - a.x, p.y - a.y
	local lengthSquared = abx * abx + aby * aby
	local t = 0
	if lengthSquared > 0 then
		t = math.max(0, math.min(1, (apx * abx + apy * aby) / lengthSquared))
	end
	local dx, dy = apx - t * abx, apy - t * aby
	return math.sqrt(dx * dx + dy * dy)
end

-- A bone's base and tip in its skeleton's coordinates.
function ZV_Tools.BoneEnds(bone)
	local base, tip = ZV_Tools.Vec(0, 0), ZV_Tools.Vec(bone.fLength, 0)
	bone.fMovedMatrix:Transform(base)
	bone.fMovedMatrix:Transform(tip)
	return base, tip
end

-- The id of the bone within `pixels` document pixels of `where` (skeleton
-- coordinates), or -1.
function ZV_Tools.BoneNear(si, skeleton, where, pixels)
	skeleton:UpdateBoneMatrix(-1)
	local id = skeleton:NearestBone(where)
	if id < 0 then
		return -1
	end
	local base, tip = ZV_Tools.BoneEnds(skeleton:Bone(id))
	return ZV_Tools.DistanceToSegment(where, base, tip) <= si:PixelToDoc(pixels) and id or -1
end
