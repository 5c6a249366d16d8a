program counting;
var count, limit: integer;
begin
  limit := 10;
  count := 1
  while count < limit do count := count + 1
end.
