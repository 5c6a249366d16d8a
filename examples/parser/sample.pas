program demo;
var MaximumSize32, maximumsize8: integer;
  total: real;
begin
  MaximumSize32 := 10;
  maximumsize8 := MaximumSize32 div 4;
  if maximumsize8 > 2 then total := 1.5e3 else total := (total + 1) * 2;
  while total > 0 do
    begin total := total - 1 end
end.
