program demo;
begin
	x := 1
end.
