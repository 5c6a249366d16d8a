program typo;
var MaximumSize32: integer;
begin
	MaximumSize32 := 1;
	MaximumSize32 := MaximumSize3 + 1
end.
