program big;
var n: integer;
begin
	n := 99999999999 + 1
end.
