begin end
