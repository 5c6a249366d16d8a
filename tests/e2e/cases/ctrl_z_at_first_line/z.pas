begin
end
