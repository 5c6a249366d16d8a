begin end
