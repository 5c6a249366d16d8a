begin
 end
never read
