begin
end.