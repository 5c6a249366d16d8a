	begin
		x
a	b
ab	c
abcdefgh	i
abcdefghi	j
 	 	;
